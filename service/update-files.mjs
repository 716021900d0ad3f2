#!/usr/bin/env node
// Writes a release's update files beside its installer, with the code the demo
// service publishes its own releases with (lib/updateFiles.mjs):
//   <installer>.minisig   the minisign signature file
//   latest.json           the update manifest for that version
//
//   node service/update-files.mjs --file <installer> --version <semver> --url-prefix <https://…/>
//        --secret-key <path> --public-key <path> --platform <key> [--platform <key>…]
//        --out <folder> [--notes <text>] [--pub-date <RFC 3339>]
//   node service/update-files.mjs --check …   the same checks, without a file: nothing is signed or written
// A password-protected secret key asks for its password on standard input.
// Nothing is written unless every step succeeded.
import { readFile, writeFile } from 'node:fs/promises';
import { basename, join } from 'node:path';
import { parseArgs } from 'node:util';

import { checkRelease, makeUpdateFiles, ReleaseError } from './lib/updateFiles.mjs';

try {
  const { values } = parseArgs({
    options: {
      file: { type: 'string' },
      version: { type: 'string' },
      'url-prefix': { type: 'string' },
      'secret-key': { type: 'string' },
      'public-key': { type: 'string' },
      platform: { type: 'string', multiple: true },
      out: { type: 'string' },
      notes: { type: 'string' },
      'pub-date': { type: 'string' },
      check: { type: 'boolean' },
    },
  });
  const required = values.check ? ['file', 'version', 'url-prefix', 'secret-key', 'public-key', 'platform'] : ['file', 'version', 'url-prefix', 'secret-key', 'public-key', 'platform', 'out'];
  for (const name of required) {
    if (values[name] === undefined) throw new ReleaseError(`--${name} is missing`);
  }
  const release = {
    fileName: basename(values.file),
    version: values.version,
    urlPrefix: values['url-prefix'],
    platforms: values.platform,
    secretKey: values['secret-key'],
    publicKey: values['public-key'],
    notes: values.notes,
    pubDate: values['pub-date'],
    requireHttps: true,
    passwordInput: 'inherit',
  };
  if (values.check) {
    checkRelease(release);
    process.exit(0);
  }
  let bytes;
  try {
    bytes = await readFile(values.file);
  } catch (error) {
    throw new ReleaseError(`cannot read ${values.file}: ${error.code ?? error.message}`);
  }
  const { signature, manifest } = await makeUpdateFiles({ ...release, bytes });
  await writeFile(join(values.out, `${release.fileName}.minisig`), signature);
  await writeFile(join(values.out, 'latest.json'), `${JSON.stringify(manifest, null, 2)}\n`);
} catch (error) {
  if (!(error instanceof ReleaseError) && error.code !== 'ERR_PARSE_ARGS_UNKNOWN_OPTION') throw error;
  process.stderr.write(`release: ${error.message}\n`);
  process.exit(1);
}
