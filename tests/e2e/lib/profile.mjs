// A throw-away user profile for one launcher: its own home, XDG folders, a
// runtime folder for the single-instance socket, a log the demo apps append
// to, and a stand-in default browser (xdg-open) that records what it was asked
// to open.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export class Profile {
  constructor(name = 'profile') {
    this.root = mkdtempSync(join(tmpdir(), `corvane-e2e-${name}-`));
    const dir = (...p) => {
      const d = join(this.root, ...p);
      mkdirSync(d, { recursive: true, mode: 0o700 });
      return d;
    };
    this.home = dir('home');
    this.dataHome = dir('home', '.local', 'share');
    this.configHome = dir('home', '.config');
    this.stateHome = dir('home', '.local', 'state');
    this.runtimeDir = dir('run');
    this.binDir = dir('bin');
    this.demoLog = join(this.root, 'demo-apps.log');
    this.openedLog = join(this.root, 'opened-urls.log');
    const opener = join(this.binDir, 'xdg-open');
    writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${this.openedLog}'\n`);
    chmodSync(opener, 0o755);
  }

  get env() {
    return {
      ...process.env,
      HOME: this.home,
      XDG_DATA_HOME: this.dataHome,
      XDG_CONFIG_HOME: this.configHome,
      XDG_STATE_HOME: this.stateHome,
      XDG_RUNTIME_DIR: this.runtimeDir,
      CORVANE_DEMO_LOG: this.demoLog,
      PATH: `${this.binDir}:${process.env.PATH}`,
    };
  }

  appFolder(slug) {
    return join(this.dataHome, 'com.corvane.app', 'apps', slug);
  }

  get sharedAuthFile() {
    return join(this.configHome, 'Corvane', 'auth.json');
  }

  readLines(file) {
    return existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
  }

  get demoRuns() {
    return this.readLines(this.demoLog);
  }

  get openedUrls() {
    return this.readLines(this.openedLog);
  }
}
