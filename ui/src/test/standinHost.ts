// A stand-in for the launcher's host in a plain browser: it defines
// window.__CORVANE__ with the same wire behaviour as the real host (invoke,
// listen; the type is the page's, src/bridge/types.d.ts) and records every call, so that page tests can check what the
// page asked of the host and can play the host's part.
//
// Use from Vitest (jsdom):
//   const host = installStandinHost(window, { currentUrls: ['corvane://auth?token=abc'] });
//   ...; expect(host.calls).toContainEqual({ cmd: 'save_shared_auth', args: { token: 'abc' } });
//   host.emit('url-received', ['corvane://auth?token=def']);
//   host.fail('save_shared_auth', 'disk full');
//
// Use from a browser test (Playwright): installStandinHost must stay free of
// imports (other than types) and outer variables, because it is sent to the page as source text
// (standinHostScript below builds that text; tests/browser/stack.ts injects it
// with page.addInitScript and wraps the control object). In the page the
// control object is at window.__CORVANE_STANDIN__ either way.
//
// Default answers: `app.version` "0.4.0"; `deep_link.get_current` the
// configured list (none by default); `opener.open_url` null, or the host's
// refusal for schemes other than http, https, mailto and tel;
// `save_shared_auth` / `clear_shared_auth` null (the mirrored token is kept in
// `sharedAuth`); `download_and_run` emits download-progress 50 and 100 and
// download-ended "done" for the slug and answers
// "/home/user/.local/share/com.corvane.app/apps/<slug>/<fileName>";
// `download_state` null; `partial_download` null; `pause_download` and
// `cancel_download` false;
// `verify_app` "intact" with that path; `check_disk_space` enough room of
// unknown size; `set_download_limit` null; `run_file` null; `uninstall_app` false; `updater.check` null;
// `updater.download_and_install` rejects "No update to install".
// Any other name is refused as the host refuses it: a window operation
// ("group.name") with "Command <name> not allowed by ACL", anything else with
// "Command <name> not found".

import type { CorvaneBridge } from '../bridge/types';

export interface StandinCall {
  cmd: string;
  args: Record<string, unknown>;
}

// Everything here must survive JSON serialisation into the browser page.
export interface StandinOptions {
  // The answer of app.version; null makes the call fail.
  version?: string | null;
  // The answer of deep_link.get_current.
  currentUrls?: string[] | null;
  // Commands that reject, with the text they reject with.
  failing?: Record<string, string>;
  // Fixed answers for commands, replacing the defaults.
  replies?: Record<string, unknown>;
  // Milliseconds each answer waits (0: answers on the next turn of the loop).
  delayMs?: number;
  // The token in the shared sign-in file before the page starts (a file left
  // by an earlier session).
  sharedAuth?: string | null;
}

export type StandinHandler = (args: Record<string, unknown>) => unknown;

export interface StandinControl {
  // Every invoke in order, event.listen / event.unlisten included.
  calls: StandinCall[];
  // The token the host would hold in its shared sign-in file (null: no file).
  sharedAuth: string | null;
  // Delivers an event to the page's handlers for that event name.
  emit(event: string, payload: unknown): void;
  // Makes a command reject with the text from now on; null makes it answer again.
  fail(cmd: string, text: string | null): void;
  // Answers a command with a fixed value from now on.
  reply(cmd: string, value: unknown): void;
  // Answers a command with a function of its arguments (a returned promise is
  // awaited; a thrown or rejected string becomes the rejection text).
  handle(cmd: string, handler: StandinHandler): void;
  setCurrentUrls(urls: string[] | null): void;
  // Names of the events that have a handler at the moment.
  listening(): string[];
}

interface Listener {
  event: string;
  handler: (payload: unknown) => void;
}

export function installStandinHost(target: Window, options: StandinOptions = {}): StandinControl {
  const failing = new Map<string, string>(Object.entries(options.failing ?? {}));
  const handlers = new Map<string, StandinHandler>();
  const listeners = new Map<number, Listener>();
  let nextListenerId = 1;
  let currentUrls: string[] | null = options.currentUrls ?? null;

  const control: StandinControl = {
    calls: [],
    sharedAuth: options.sharedAuth ?? null,
    emit(event, payload) {
      for (const l of [...listeners.values()]) if (l.event === event) l.handler(payload);
    },
    fail(cmd, text) {
      if (text === null) failing.delete(cmd);
      else failing.set(cmd, text);
    },
    reply(cmd, value) {
      handlers.set(cmd, () => value);
    },
    handle(cmd, handler) {
      handlers.set(cmd, handler);
    },
    setCurrentUrls(urls) {
      currentUrls = urls;
    },
    listening() {
      return [...new Set([...listeners.values()].map((l) => l.event))];
    },
  };

  const text = (v: unknown) => (typeof v === 'string' ? v : '');

  const defaults: Record<string, StandinHandler> = {
    'app.version': () => {
      if (options.version === null) throw 'version not available';
      return options.version ?? '0.4.0';
    },
    'deep_link.get_current': () => currentUrls,
    'opener.open_url': (args) => {
      const url = text(args.url);
      if (!/^(https?:|mailto:|tel:)/i.test(url)) throw `Not allowed to open url ${url}`;
      return null;
    },
    save_shared_auth: (args) => {
      control.sharedAuth = text(args.token);
      return null;
    },
    clear_shared_auth: () => {
      control.sharedAuth = null;
      return null;
    },
    download_and_run: (args) => {
      const slug = text(args.slug);
      const path = `/home/user/.local/share/com.corvane.app/apps/${slug}/${text(args.fileName)}`;
      control.emit('download-progress', { slug, pct: 50, downloaded: 50, total: 100 });
      control.emit('download-progress', { slug, pct: 100, downloaded: 100, total: 100 });
      control.emit('download-ended', { slug, outcome: 'done', path });
      return path;
    },
    verify_app: (args) => ({
      state: 'intact',
      path: `/home/user/.local/share/com.corvane.app/apps/${text(args.slug)}/${text(args.fileName)}`,
    }),
    check_disk_space: () => ({ size: null, needed: 0, free: null, kept: 0, enough: true }),
    set_download_limit: () => null,
    download_state: () => null,
    partial_download: () => null,
    pause_download: () => false,
    cancel_download: () => false,
    run_file: () => null,
    uninstall_app: () => false,
    'updater.check': () => null,
    'updater.download_and_install': () => {
      throw 'No update to install';
    },
    'event.listen': () => nextListenerId++,
    'event.unlisten': (args) => {
      listeners.delete(Number(args.id));
      return null;
    },
  };
  for (const [cmd, value] of Object.entries(options.replies ?? {})) handlers.set(cmd, () => value);

  const answer = async (cmd: string, args: Record<string, unknown>): Promise<unknown> => {
    const delay = options.delayMs ?? 0;
    await new Promise((resolve) => setTimeout(resolve, delay));
    const refusal = failing.get(cmd);
    if (refusal !== undefined) throw refusal;
    const run = handlers.get(cmd) ?? defaults[cmd];
    if (!run) throw cmd.includes('.') ? `Command ${cmd} not allowed by ACL` : `Command ${cmd} not found`;
    // A reply travels as JSON between host and page: copy it the same way.
    const value = await run(args);
    return value === undefined ? null : JSON.parse(JSON.stringify(value));
  };

  const bridge: CorvaneBridge = {
    invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
      control.calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
      // The real bridge rejects with a plain string, never an Error.
      return answer(cmd, args).catch((e: unknown) => Promise.reject(typeof e === 'string' ? e : String(e)));
    },
    async listen(event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>> {
      const id = Number(await bridge.invoke('event.listen', { event }));
      listeners.set(id, { event, handler });
      return async () => {
        listeners.delete(id);
        await bridge.invoke('event.unlisten', { event, id });
      };
    },
  };

  const w = target as Window & { __CORVANE__?: unknown; __CORVANE_STANDIN__?: StandinControl };
  w.__CORVANE__ = bridge;
  w.__CORVANE_STANDIN__ = control;
  return control;
}

// The script text that installs the stand-in host in a browser page before
// the page's own scripts run.
export function standinHostScript(options: StandinOptions = {}): string {
  return `(${installStandinHost.toString()})(window, ${JSON.stringify(options)});`;
}

declare global {
  interface Window {
    __CORVANE_STANDIN__?: StandinControl;
  }
}
