// The bridge between the page and the launcher's host, as both sides see it.
// The host injects shim.js (window.__CORVANE__) before the page's scripts;
// the page (lib/host.ts) and the page tests' stand-in (test/standinHost.ts)
// use the same CorvaneBridge.

// What the page may use.
export interface CorvaneBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>>;
}

// The shell's part: posts a call's text to the host and resolves with the
// reply's text; null when this web view has no way to the host.
export type Transport = ((text: string) => Promise<string>) | null;

// One run of events of the same name, in the order they were emitted:
// - [event, payloads]: each payload as it is;
// - [event, count, keys, values]: `count` payload objects with the fields
//   `keys` in that order; values[k] is an array of `count` values (one per
//   event) or a single value that every event of the run shares (a string,
//   number, boolean or null, never an array or object).
export type EventRun =
  | [event: string, payloads: unknown[]]
  | [event: string, count: number, keys: string[], values: unknown[]];

// What the host delivers to the page in one script evaluation.
export interface HostBridge extends CorvaneBridge {
  __deliver(runs: EventRun[]): void;
}

declare global {
  interface Window {
    __CORVANE__?: CorvaneBridge;
  }
}
