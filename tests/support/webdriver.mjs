// A plain W3C WebDriver client over fetch, for WebKitWebDriver: enough to
// start the launcher (or another WebKitGTK browser) and run scripts in it.
export class WebDriverClient {
  // `base` is the driver's address, e.g. http://127.0.0.1:4444.
  constructor(base) {
    this.base = base;
    this.id = undefined;
  }

  async request(method, path, body) {
    const res = await fetch(this.base + path, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  // Creates the session, which starts the browser process.
  async open({ binary, args }) {
    const value = await this.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    this.id = value.sessionId;
  }

  // Runs `body` as a function body in the page; a promise it returns is awaited.
  script(body, args = []) {
    return this.request('POST', `/session/${this.id}/execute/sync`, { script: body, args });
  }

  // Runs `body` in the page with its callback as `done`.
  scriptWithCallback(body, args = []) {
    const script = `const done = arguments[arguments.length - 1];\n${body}`;
    return this.request('POST', `/session/${this.id}/execute/async`, { script, args });
  }

  // Ends the session, which ends the browser.
  async end() {
    if (this.id) await this.request('DELETE', `/session/${this.id}`);
    this.id = undefined;
  }
}
