import { afterEach, beforeEach, expect, it, vi } from 'vitest';

import { RETRY_DELAYS_MS, retryDelay, watchForReconnect, type Reconnector } from './reconnect';

let visibility: DocumentVisibilityState = 'visible';
let watcher: Reconnector;
const tries = vi.fn();

beforeEach(() => {
  vi.useFakeTimers();
  visibility = 'visible';
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
  tries.mockClear();
  watcher = watchForReconnect(tries);
});
afterEach(() => {
  watcher.stop();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

// Fails `n` times in a row, each try failing as soon as it is made, and
// returns the waits between them.
function waitsOverFailures(n: number): number[] {
  const waits: number[] = [];
  let last = Date.now();
  tries.mockImplementation(() => {
    waits.push(Date.now() - last);
    last = Date.now();
    if (waits.length < n) watcher.failed();
  });
  watcher.failed();
  vi.advanceTimersByTime(10 * 60_000);
  return waits;
}

it('waits longer after each failure, up to a minute, and stops when a read succeeds', () => {
  expect(waitsOverFailures(7)).toEqual([...RETRY_DELAYS_MS, 60_000, 60_000]);
  expect(retryDelay(0)).toBe(RETRY_DELAYS_MS[0]);

  tries.mockReset();
  watcher.failed();
  watcher.succeeded();
  vi.advanceTimersByTime(10 * 60_000);
  expect(tries).not.toHaveBeenCalled();
});

it('asks nothing while the window is hidden, and tries at once when it shows or the network returns', () => {
  watcher.failed();
  visibility = 'hidden';
  vi.advanceTimersByTime(10 * 60_000);
  expect(tries).not.toHaveBeenCalled();
  visibility = 'visible';
  document.dispatchEvent(new Event('visibilitychange'));
  expect(tries).toHaveBeenCalledTimes(1);

  // Failing again, the network's return does not wait for the planned try.
  watcher.failed();
  watcher.failed();
  window.dispatchEvent(new Event('online'));
  expect(tries).toHaveBeenCalledTimes(2);
  // ... and the next failure waits the shortest time again.
  watcher.failed();
  vi.advanceTimersByTime(RETRY_DELAYS_MS[0]);
  expect(tries).toHaveBeenCalledTimes(3);

  // With nothing failing, the network's return asks nothing.
  watcher.succeeded();
  window.dispatchEvent(new Event('online'));
  expect(tries).toHaveBeenCalledTimes(3);
});
