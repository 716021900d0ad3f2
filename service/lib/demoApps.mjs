// The demo catalogue: a few small POSIX shell programs standing in for real
// apps. Each one, when started, notes its start in a log file and then keeps
// running, so that installing, opening and uninstalling have something real
// to act on.
import { createHash, randomBytes } from 'node:crypto';

const SEED = [
  { id: 1, slug: 'quill', name: 'Quill Notes', icon: ['#7c6cff', '#4f46e5', 'Q'], releases: [['STABLE', '1.4.2'], ['BETA', '1.5.0-beta.1']] },
  { id: 2, slug: 'pixel-forge', name: 'Pixel Forge', icon: ['#f97316', '#c2410c', 'P'], releases: [['STABLE', '2.0.1']], installerName: true },
  { id: 3, slug: 'tempo', name: 'Tempo Timer', releases: [['STABLE', '0.9.0']] },
  { id: 'orbit-chat', slug: 'orbit', name: 'Orbit Chat', icon: ['#10b981', '#047857', 'O'], releases: [['STABLE', '3.1.0']] },
  { id: 5, slug: 'ledger', name: 'Ledger Lite', releases: [['BETA', '0.2.0']] },
  { id: 6, slug: 'atlas', name: 'Atlas Maps', releases: [] },
];

// One app's program text. The slug and version are fixed catalogue values made
// of URL-safe characters, so they can stand in the script without quoting.
export function demoAppScript(slug, name, version) {
  return `#!/bin/sh
# ${name} ${version} — a Corvane demo app.
log="\${CORVANE_DEMO_LOG:-\${XDG_STATE_HOME:-$HOME/.local/state}/corvane-demo/${slug}.log}"
mkdir -p "$(dirname "$log")"
echo "${slug} ${version} started pid=$$ at $(date -u +%Y-%m-%dT%H:%M:%SZ)" >>"$log"
while :; do sleep 1; done
`;
}

function iconSvg([from, to, letter]) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="80" height="80" viewBox="0 0 80 80">
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="${from}"/><stop offset="1" stop-color="${to}"/></linearGradient></defs>
<rect width="80" height="80" fill="url(#g)"/>
<circle cx="62" cy="18" r="22" fill="#ffffff" opacity="0.12"/>
<text x="40" y="53" text-anchor="middle" font-family="system-ui, sans-serif" font-size="38" font-weight="600" fill="#ffffff">${letter}</text>
</svg>
`;
}

const SLUG_SHAPE = /^[a-z0-9][a-z0-9-]*$/;

export class Catalogue {
  #apps = [];
  // Slugs of apps taken out of the catalogue: neither listed nor offered for
  // download, as when a publisher withdraws an app. Their files stay served,
  // so that a download already under way can end.
  #withdrawn = new Set();
  // Every file ever published, by download path, so that an older release's
  // address keeps working after a newer one is published.
  #files = new Map();

  constructor() {
    for (const seed of SEED) {
      const app = { id: seed.id, slug: seed.slug, name: seed.name, icon: seed.icon ?? null, installerName: !!seed.installerName, releases: new Map() };
      this.#apps.push(app);
      for (const [channel, version] of seed.releases) this.#publish(app, 'WINDOWS', channel, version);
    }
  }

  // `padBytes` makes the file as large as a real app's: random bytes after
  // the program's last line, which the shell never reaches because the
  // program runs until it is ended. Random, so that bytes stored at a wrong
  // offset change the digest.
  #publish(app, platform, channel, version, padBytes = 0) {
    // Some installers carry "setup" in their file name; the page treats such a
    // file as an installer when it is uninstalled, so one demo app does too.
    const fileName = app.installerName ? `${app.slug}-setup-${version}.sh` : `${app.slug}-${version}.sh`;
    const script = Buffer.from(demoAppScript(app.slug, app.name, version) + (padBytes > 0 ? 'exit 0\n#' : ''));
    const content = padBytes > 0 ? Buffer.concat([script, randomBytes(padBytes)]) : script;
    const sha256 = createHash('sha256').update(content).digest('hex');
    const path = `/downloads/${app.slug}/${encodeURIComponent(version)}/${fileName}`;
    this.#files.set(path, { content, sha256 });
    app.releases.set(`${platform}/${channel}`, { platform, channel, version, fileName, sha256, path, size: content.length });
  }

  // `file` ({ url, sha256, size, fileName }) publishes a release whose file
  // another server holds (a benchmark's generator); the service does not
  // serve it.
  publish({ slug, version, platform = 'WINDOWS', channel = 'STABLE', file, padBytes = 0 }) {
    const app = this.#apps.find((a) => a.slug === slug);
    if (!app) throw new Error(`No app with slug ${slug}`);
    if (typeof version !== 'string' || !/^[0-9A-Za-z.+-]+$/.test(version)) throw new Error('version must be a plain version text');
    if (!Number.isSafeInteger(padBytes) || padBytes < 0 || padBytes > 1 << 30) throw new Error('padBytes must be a byte count up to 1 GiB');
    if (file === undefined) {
      this.#publish(app, String(platform), String(channel), version, padBytes);
    } else {
      const { url, sha256, size, fileName } = file ?? {};
      if (typeof url !== 'string' || !/^https?:\/\//.test(url)) throw new Error('file.url must be an http(s) address');
      if (typeof sha256 !== 'string' || !/^[0-9a-f]{64}$/.test(sha256)) throw new Error('file.sha256 must be 64 hex digits');
      if (typeof fileName !== 'string' || !/^[0-9A-Za-z._-]+$/.test(fileName)) throw new Error('file.fileName must be a plain file name');
      if (!Number.isSafeInteger(size) || size < 0) throw new Error('file.size must be a byte count');
      app.releases.set(`${platform}/${channel}`, { platform: String(platform), channel: String(channel), version, fileName, sha256, url, size });
    }
    return this.release(slug, platform, channel);
  }

  // Takes an app out of the catalogue (withdrawn true) or puts it back.
  withdraw(slug, withdrawn = true) {
    if (!this.#apps.some((a) => a.slug === slug)) throw new Error(`No app with slug ${slug}`);
    if (withdrawn) this.#withdrawn.add(slug);
    else this.#withdrawn.delete(slug);
  }

  list(origin) {
    return this.#apps.filter((app) => !this.#withdrawn.has(app.slug)).map((app) => ({
      id: app.id,
      slug: app.slug,
      name: app.name,
      iconUrl: app.icon ? `${origin}/icons/${app.slug}.svg` : null,
      latest: [...app.releases.values()].map(({ platform, channel, version }) => ({ platform, channel, version })),
    }));
  }

  release(slug, platform, channel) {
    if (this.#withdrawn.has(slug)) return null;
    const app = this.#apps.find((a) => a.slug === slug);
    return app?.releases.get(`${platform}/${channel}`) ?? null;
  }

  releaseRecord(release, origin) {
    return { version: release.version, url: release.url ?? origin + release.path, sha256: release.sha256, fileName: release.fileName, size: release.size };
  }

  // { content, sha256 } of a published file, or null.
  file(path) {
    return this.#files.get(path) ?? null;
  }

  icon(slug) {
    if (!SLUG_SHAPE.test(slug)) return null;
    const app = this.#apps.find((a) => a.slug === slug);
    return app?.icon ? iconSvg(app.icon) : null;
  }
}
