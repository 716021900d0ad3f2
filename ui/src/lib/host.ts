// The only code that crosses from the page to the host. The host injects
// window.__CORVANE__ (src/bridge/shim.js) before the page's scripts; in a plain
// browser (development server, page tests) a stand-in host defines the same
// object (test/standinHost.ts). Its type is src/bridge/types.d.ts.
import names from '../bridge/names.json';
import type { CorvaneBridge } from '../bridge/types';

export type { CorvaneBridge };

function bridge(): CorvaneBridge {
  const b = window.__CORVANE__;
  if (!b) throw 'host bridge not available';
  return b;
}

export function invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  try {
    return bridge().invoke(cmd, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

// Resolves once the subscription is in place, with the function that ends it.
export function listen<T>(event: string, handler: (payload: T) => void): Promise<() => Promise<void>> {
  try {
    return bridge().listen(event, (payload) => handler(payload as T));
  } catch (e) {
    return Promise.reject(e);
  }
}

// ---- the launcher's own commands ----
// Their names and those of their events are the host's too: both read them
// from bridge/names.json.
const { commands, events } = names;

export interface DownloadProgress {
  slug: string;
  pct: number;
  downloaded: number;
  total: number;
}

export const DOWNLOAD_PROGRESS = events.downloadProgress;
// A download cut by the network waits `seconds` before try `attempt` of `tries`.
export const DOWNLOAD_RECONNECTING = events.downloadReconnecting;

export interface DownloadReconnecting {
  slug: string;
  attempt: number;
  tries: number;
  seconds: number;
}
// A download_and_run call waits because another download runs; `position`
// counts from 1 (1: it runs next). Sent again each time its place changes.
export const DOWNLOAD_QUEUED = events.downloadQueued;

export interface DownloadQueued {
  slug: string;
  position: number;
}

// Sent once for each download_and_run call, just before its answer.
export const DOWNLOAD_ENDED = events.downloadEnded;

export type DownloadOutcome = 'done' | 'failed' | 'paused' | 'cancelled';

export interface DownloadEnded {
  slug: string;
  outcome: DownloadOutcome;
  // The full path of the stored file, when done.
  path?: string;
  // The answer's failure text, when failed.
  error?: string;
}

export const URL_RECEIVED = events.urlReceived;

export const downloadAndRun = (args: {
  slug: string;
  url: string;
  token: string;
  sha256: string;
  fileName: string;
}) => invoke<string>(commands.downloadAndRun, args);

// How the app's latest download in this launcher process stands; null when
// there was none. A page reloaded while a download ran asks this once, then
// follows the download's events.
export type DownloadState =
  | { state: 'queued'; position: number }
  | { state: 'running'; pct: number; downloaded: number; total: number }
  | { state: 'done'; path: string }
  | { state: 'failed'; error: string }
  | { state: 'paused' }
  | { state: 'cancelled' };

export const downloadState = (slug: string) => invoke<DownloadState | null>(commands.downloadState, { slug });

// Pauses the app's running or queued download: what it received is kept so
// that a later install resumes. True when a download was asked to stop; it
// then fails with "Download paused".
export const pauseDownload = (slug: string) => invoke<boolean>(commands.pauseDownload, { slug });

// Cancels the app's running or queued download and removes what it and
// earlier downloads of the app kept, also when nothing runs. True when a
// download was asked to stop; it then fails with "Download cancelled".
export const cancelDownload = (slug: string) => invoke<boolean>(commands.cancelDownload, { slug });

// What an earlier, unfinished download of the app left to resume from, also
// across launcher restarts; null when nothing is kept.
export interface PartialDownload {
  pct: number;
  downloaded: number;
  total: number;
}

export const partialDownload = (slug: string) => invoke<PartialDownload | null>(commands.partialDownload, { slug });

// Hashes the app's stored file against the digest of the release it was
// installed from.
export interface VerifyReply {
  state: 'intact' | 'damaged' | 'missing';
  path: string;
}

export const verifyApp = (args: { slug: string; fileName: string; sha256: string }) =>
  invoke<VerifyReply>(commands.verifyApp, args);

// The room an install needs and the room there is, in bytes; null where it is
// not known. `kept` counts every unfinished download of the app on disk.
export interface DiskSpace {
  size: number | null;
  needed: number;
  free: number | null;
  kept: number;
  enough: boolean;
}

export const checkDiskSpace = (args: { slug: string; url: string; token: string; sha256: string; fileName: string }) =>
  invoke<DiskSpace>(commands.checkDiskSpace, args);

export const runFile = (path: string) => invoke<null>(commands.runFile, { path });

// true: the app's registered uninstaller was started; 'manual_needed':
// registered programs came close to the name but none was clearly the app's.
export type UninstallReply = boolean | 'manual_needed';

export const uninstallApp = (slug: string, name: string | null) =>
  invoke<UninstallReply>(commands.uninstallApp, { slug, name });

export const saveSharedAuth = (token: string) => invoke<null>(commands.saveSharedAuth, { token });

export const clearSharedAuth = () => invoke<null>(commands.clearSharedAuth);

// Caps how fast the running download and every later one read, in bytes per
// second (a non-negative integer; 0 lifts the cap). The host keeps it in
// memory only, so the page sends it after every load.
export const setDownloadLimit = (bytesPerSecond: number) => invoke<null>(commands.setDownloadLimit, { bytesPerSecond });

// ---- window operations ----

export const getVersion = () => invoke<string>('app.version');

export const getCurrentUrls = () => invoke<string[] | null>('deep_link.get_current');

export const openUrl = (url: string) => invoke<null>('opener.open_url', { url });

export interface AvailableUpdate {
  handle: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

export const checkLauncherUpdate = () => invoke<AvailableUpdate | null>('updater.check');

export const downloadAndInstallUpdate = (handle: number) =>
  invoke<null>('updater.download_and_install', { handle });
