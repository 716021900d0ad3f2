// Finding the way back to the service after a failed read, without a
// restart: the browser's `online` event and the window being shown again try
// at once; otherwise tries follow at growing intervals, up to one a minute,
// and only while the window is shown (a hidden window asks nothing).

// The wait before each further try after the first failure, then the last one
// for every try after those.
export const RETRY_DELAYS_MS = [2_000, 5_000, 15_000, 30_000, 60_000] as const;

export function retryDelay(failures: number): number {
  const index = Math.min(Math.max(failures, 1), RETRY_DELAYS_MS.length) - 1;
  return RETRY_DELAYS_MS[index]!;
}

export interface Reconnector {
  // A read failed: the next try is planned.
  failed(): void;
  // A read succeeded: nothing is planned, and the next outage starts again
  // from the shortest wait.
  succeeded(): void;
  // Removes the listeners and the planned try.
  stop(): void;
}

// `tryNow` starts a read; its outcome is reported back through failed() or
// succeeded().
export function watchForReconnect(tryNow: () => void, win: Window = window): Reconnector {
  let failures = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  // A try came due while the window was hidden: made when it shows again.
  let due = false;
  const shown = () => win.document.visibilityState !== 'hidden';

  const clear = () => {
    clearTimeout(timer);
    timer = undefined;
    due = false;
  };
  const attempt = () => {
    clear();
    tryNow();
  };
  const plan = () => {
    clear();
    timer = setTimeout(() => {
      timer = undefined;
      if (shown()) tryNow();
      else due = true;
    }, retryDelay(failures));
  };
  // The network came back: try at once, and from the shortest wait after.
  const onOnline = () => {
    if (failures === 0) return;
    failures = 0;
    attempt();
  };
  const onVisibility = () => {
    if (due && shown()) attempt();
  };
  win.addEventListener('online', onOnline);
  win.document.addEventListener('visibilitychange', onVisibility);

  return {
    failed() {
      failures += 1;
      plan();
    },
    succeeded() {
      failures = 0;
      clear();
    },
    stop() {
      clear();
      win.removeEventListener('online', onOnline);
      win.document.removeEventListener('visibilitychange', onVisibility);
    },
  };
}
