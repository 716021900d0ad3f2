// The launcher's own update files: the signed manifest (no newer release by
// default) and the changelog. Tests publish a release through the control
// endpoints; its files are made by the same code as a maintainer's release
// (updateFiles.mjs), signed with the demo update key.
import { makeUpdateFiles } from './updateFiles.mjs';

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

export class LauncherUpdates {
  #keyFile;
  #publicKeyFile;
  #release = null; // { manifest, files: Map<path, Buffer> }
  changelog = DEFAULT_CHANGELOG;

  constructor(keyFile, publicKeyFile) {
    this.#keyFile = keyFile;
    this.#publicKeyFile = publicKeyFile;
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
    const name = typeof fileName === 'string' ? fileName : `Corvane_${version}_x64-setup.bin`;
    const bytes = file ?? Buffer.from(`#!/bin/sh\necho "Corvane ${version} installer"\n`);
    const { manifest } = await makeUpdateFiles({
      bytes,
      fileName: name,
      version,
      notes: typeof notes === 'string' ? notes : undefined,
      pubDate: typeof pubDate === 'string' ? pubDate : new Date().toISOString().replace(/\.\d+Z$/, 'Z'),
      urlPrefix: `${origin}/launcher/files/${encodeURIComponent(version)}/`,
      platforms: ['linux-x86_64', 'windows-x86_64'],
      secretKey: this.#keyFile,
      publicKey: this.#publicKeyFile,
      allowDemoKey: true,
    });
    if (minimumVersion !== undefined && minimumVersion !== null) manifest.minimumVersion = minimumVersion;
    const path = new URL(manifest.platforms['linux-x86_64'].url).pathname;
    this.#release = { manifest, files: new Map([[path, bytes]]) };
    return manifest;
  }
}
