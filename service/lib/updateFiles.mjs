// The files a launcher release publishes for self-update: the minisign
// signature of the installer and the manifest entry that points to it. The
// demo service makes its test releases here and scripts/release makes a
// maintainer's release here, so both publish the same form.
//
// Signing uses the minisign tool. The trusted comment names the file and the
// version (trustedComment) but no time, and Ed25519 signatures are deterministic, so the same
// file signed twice with the same key gives the same signature file.
import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

// SemVer 2.0 after any number of leading `v`s, as the launcher reads it.
const NUMBER = '(?:0|[1-9]\\d*)';
const IDENT = '(?:0|[1-9]\\d*|\\d*[A-Za-z-][0-9A-Za-z-]*)';
const SEMVER = new RegExp(`^${NUMBER}\\.${NUMBER}\\.${NUMBER}(?:-${IDENT}(?:\\.${IDENT})*)?(?:\\+[0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*)?$`);
const RFC3339 = /^\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])T([01]\d|2[0-3]):[0-5]\d:([0-5]\d|60)(\.\d+)?(Z|[+-]([01]\d|2[0-3]):[0-5]\d)$/i;
const FILE_NAME = /^[A-Za-z0-9._-]+$/;

export class ReleaseError extends Error {}

// The version without its leading `v`s, or a ReleaseError.
export function canonicalVersion(text) {
  const stripped = typeof text === 'string' ? text.replace(/^v+/, '') : '';
  if (!SEMVER.test(stripped)) throw new ReleaseError(`the version '${text}' is not a semantic version (for example 1.2.3 or 1.2.3-beta.1)`);
  return stripped;
}

// Base64 of the key line, decoded; the minisign key files are two lines.
function keyLine(text, what, path) {
  const lines = text.split(/\r?\n/);
  if (!lines[0]?.startsWith('untrusted comment:') || !lines[1]) throw new ReleaseError(`${path} is not a minisign ${what} file`);
  return Buffer.from(lines[1].trim(), 'base64');
}

function readKeyFile(path, what) {
  try {
    return readFileSync(path, 'utf8');
  } catch (error) {
    throw new ReleaseError(`cannot read the ${what} ${path}: ${error.code ?? error.message}`);
  }
}

// Key id as minisign prints it: the eight bytes in reverse order, in hex.
const keyIdText = (bytes) => Buffer.from(bytes).reverse().toString('hex').toUpperCase();

export function publicKeyId(path) {
  const line = keyLine(readKeyFile(path, 'public key'), 'public key', path);
  if (line.length !== 42 || line.toString('latin1', 0, 2) !== 'Ed') throw new ReleaseError(`${path} is not a minisign public key file`);
  return keyIdText(line.subarray(2, 10));
}

// The secret key's id when the file is not password-protected (its key id is
// then readable without the password); null for a protected key, whose id is
// only known once minisign has signed with it.
export function secretKeyId(path) {
  const line = keyLine(readKeyFile(path, 'secret key'), 'secret key', path);
  if (line.length !== 158 || line.toString('latin1', 0, 2) !== 'Ed') throw new ReleaseError(`${path} is not a minisign secret key file`);
  const kdf = line.readUInt16BE(2);
  return kdf === 0 ? keyIdText(line.subarray(54, 62)) : null;
}

// A path from this file's own, not a URL: the page's unit tests load the
// service under jsdom, whose URL class node's fileURLToPath does not take.
const DEMO_KEY_ID = publicKeyId(join(dirname(fileURLToPath(import.meta.url)), '..', 'keys', 'update.pub'));

function minisign(args, stdin) {
  return new Promise((resolve, reject) => {
    // A password-protected key asks for its password on standard input.
    const child = spawn('minisign', args, { stdio: [stdin, 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('error', (error) => reject(new ReleaseError(`cannot run minisign: ${error.message}`)));
    child.on('close', (code) => {
      // Its password prompt and line breaks are no part of the message.
      const message = stderr.replace(/^Password:\s*/m, '').replace(/\s+/g, ' ').trim();
      code === 0 ? resolve() : reject(new ReleaseError(message || `minisign ended with status ${code}`));
    });
  });
}

/**
 * Checks what a release is made from, before anything is built or signed:
 * the version, file name, date, URL prefix, platform keys and the two key
 * files (their form, the demo key, and whether the secret key is the public
 * key's other half when that can be read without the password).
 * @param {object} release see makeUpdateFiles
 * @returns {{version: string, prefix: URL}} the canonical version and the prefix as a URL ending in '/'
 */
export function checkRelease(release) {
  const version = canonicalVersion(release.version);
  if (!FILE_NAME.test(release.fileName ?? '')) throw new ReleaseError(`the file name '${release.fileName}' may hold only letters, digits, '.', '_' and '-'`);
  const pubDate = release.pubDate ?? null;
  if (pubDate !== null && !RFC3339.test(pubDate)) throw new ReleaseError(`the publication date '${pubDate}' is not an RFC 3339 date-time (for example 2026-12-16T12:00:00Z)`);
  let prefix;
  try {
    prefix = new URL(release.urlPrefix);
  } catch {
    throw new ReleaseError(`the URL prefix '${release.urlPrefix}' is not an absolute URL`);
  }
  const schemes = release.requireHttps ? ['https:'] : ['https:', 'http:'];
  if (!schemes.includes(prefix.protocol)) throw new ReleaseError(`the URL prefix '${release.urlPrefix}' must use ${release.requireHttps ? 'https' : 'http or https'}`);
  if (prefix.search || prefix.hash) throw new ReleaseError(`the URL prefix '${release.urlPrefix}' names a folder: no query or fragment`);
  if (!prefix.pathname.endsWith('/')) prefix = new URL(`${prefix.pathname}/`, prefix);
  if (!Array.isArray(release.platforms) || release.platforms.length === 0) throw new ReleaseError('name at least one platform key');

  const publicId = publicKeyId(release.publicKey);
  const secretId = secretKeyId(release.secretKey);
  if ((publicId === DEMO_KEY_ID || secretId === DEMO_KEY_ID) && !release.allowDemoKey) {
    throw new ReleaseError(`the demo key (key id ${DEMO_KEY_ID}) signs only the demo service's files; sign a release with your own key`);
  }
  if (secretId !== null && secretId !== publicId) {
    throw new ReleaseError(`the secret key ${release.secretKey} (key id ${secretId}) is not the other half of the public key ${release.publicKey} (key id ${publicId})`);
  }
  return { version, prefix };
}

/**
 * The trusted comment of a release's signature. The launcher refuses an
 * update whose signed `version:` is not the manifest's version or not newer
 * than its own, so a validly signed older release cannot be offered again as
 * a new one. The comment holds no time, so that signing is repeatable.
 * @param {string} fileName
 * @param {string} version  canonical SemVer
 */
export function trustedComment(fileName, version) {
  return `file:${fileName}\tversion:${version}`;
}

/**
 * Signs `bytes` and writes the manifest entry for them.
 * @param {object} release
 * @param {Buffer} release.bytes       the installer's bytes
 * @param {string} release.fileName    its name under `urlPrefix`
 * @param {string} release.version     SemVer, leading `v`s allowed
 * @param {string} release.urlPrefix   absolute URL the file is published under
 * @param {string[]} release.platforms platform keys that point to the file
 * @param {string} release.secretKey   path of the minisign secret key
 * @param {string} release.publicKey   path of its public key; the signature must verify with it
 * @param {string} [release.notes]
 * @param {string} [release.pubDate]   RFC 3339 date-time
 * @param {boolean} [release.requireHttps] refuse a plain-http prefix (releases)
 * @param {boolean} [release.allowDemoKey] the demo service's own key (demo releases only)
 * @param {'inherit'|'ignore'} [release.passwordInput] where a protected key's password comes from
 * @returns {Promise<{signature: string, manifest: object}>} the signature file's text and the manifest
 */
export async function makeUpdateFiles(release) {
  const { version, prefix } = checkRelease(release);
  const pubDate = release.pubDate ?? null;
  const dir = await mkdtemp(join(tmpdir(), 'corvane-sign-'));
  try {
    const file = join(dir, release.fileName);
    const sig = `${file}.minisig`;
    await writeFile(file, release.bytes);
    try {
      await minisign(['-S', '-s', release.secretKey, '-m', file, '-x', sig, '-t', trustedComment(release.fileName, version)], release.passwordInput ?? 'ignore');
    } catch (error) {
      throw new ReleaseError(`signing with ${release.secretKey} failed: ${error.message}`);
    }
    try {
      await minisign(['-V', '-q', '-p', release.publicKey, '-m', file, '-x', sig], 'ignore');
    } catch (error) {
      const reason = error.message.replaceAll(`${dir}/`, '');
      throw new ReleaseError(`the signature does not verify with the public key ${release.publicKey}: ${reason}`);
    }
    const signature = await readFile(sig, 'utf8');
    const entry = { url: new URL(encodeURIComponent(release.fileName), prefix).href, signature: Buffer.from(signature).toString('base64') };
    const manifest = { version, notes: release.notes ?? `Corvane ${version}` };
    if (pubDate !== null) manifest.pub_date = pubDate;
    manifest.platforms = Object.fromEntries(release.platforms.map((key) => [key, entry]));
    return { signature, manifest };
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}
