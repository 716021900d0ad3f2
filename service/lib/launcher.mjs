// The launcher's own update files: the signed manifest (no newer release by
// default) and the changelog. Tests publish a release through the control
// endpoints; its file is signed with the demo update key by the minisign tool.
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

export const DEFAULT_CHANGELOG = [
  {
    version: '0.4.0',
    date: '2026-11-20',
    changes: [
      'Apps can now be updated from their card when a new version is published.',
      'Sign in with Google returns straight to the launcher.',
      'The Plans page shows your AI credits and recent activity.',
    ],
  },
  {
    version: '0.3.2',
    date: '2026-10-02',
    changes: ['Downloads resume showing progress after switching pages.', 'Fixed the sidebar e-mail overflowing on long addresses.'],
  },
  {
    version: '0.3.0',
    date: '2026-08-14',
    changes: ['New dark theme.', 'My apps lists what you installed with this launcher.'],
  },
];

const VERSION_SHAPE = /^v*\d+\.\d+\.\d+([-+][0-9A-Za-z.+-]*)?$/;

export class LauncherUpdates {
  #keyFile;
  #release = null; // { manifest, files: Map<path, Buffer> }
  changelog = DEFAULT_CHANGELOG;

  constructor(keyFile) {
    this.#keyFile = keyFile;
  }

  manifest() {
    return this.#release?.manifest ?? null;
  }

  file(path) {
    return this.#release?.files.get(path) ?? null;
  }

  clear() {
    this.#release = null;
  }

  // Publishes a launcher release. `file` is the release file's bytes; both
  // platform keys point to it. Returns the manifest now served.
  async publish({ version, minimumVersion, notes, pubDate, file, fileName }, origin) {
    if (typeof version !== 'string' || !VERSION_SHAPE.test(version)) throw new Error('version must be a semantic version');
    const name = typeof fileName === 'string' && /^[A-Za-z0-9._-]+$/.test(fileName) ? fileName : `Corvane_${version}_x64-setup.bin`;
    const bytes = file ?? Buffer.from(`#!/bin/sh\necho "Corvane ${version} installer"\n`);
    const signature = await this.sign(bytes, `corvane ${version} ${name}`);
    const path = `/launcher/files/${encodeURIComponent(version)}/${name}`;
    const entry = { url: origin + path, signature };
    const manifest = {
      version,
      notes: typeof notes === 'string' ? notes : `Corvane ${version}`,
      pub_date: typeof pubDate === 'string' ? pubDate : new Date().toISOString().replace(/\.\d+Z$/, 'Z'),
      platforms: { 'linux-x86_64': entry, 'windows-x86_64': entry },
    };
    if (minimumVersion !== undefined && minimumVersion !== null) manifest.minimumVersion = minimumVersion;
    this.#release = { manifest, files: new Map([[path, bytes]]) };
    return manifest;
  }

  // The Base64 text of a minisign signature file for the bytes, as the update
  // manifest carries it.
  async sign(bytes, trustedComment) {
    const dir = await mkdtemp(join(tmpdir(), 'corvane-sign-'));
    try {
      const input = join(dir, 'file');
      const sig = join(dir, 'file.minisig');
      await writeFile(input, bytes);
      await run('minisign', ['-S', '-s', this.#keyFile, '-m', input, '-x', sig, '-t', trustedComment], { timeout: 30_000 });
      return (await readFile(sig)).toString('base64');
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
  }
}
