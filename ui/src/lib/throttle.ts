// Passes on the latest of a stream of values at most once per interval: the
// first value at once, and whatever arrived since at the end of each interval.
// Values in between are superseded, never queued. `cancel` drops a pending one.
export interface Throttled<T> {
  push(value: T): void;
  cancel(): void;
}

export function throttleLatest<T>(intervalMs: number, apply: (value: T) => void): Throttled<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  // The latest value, kept without a wrapper: push runs for every event of a
  // busy stream and allocates nothing.
  let pending = false;
  let latest: T | undefined;

  const flush = () => {
    timer = undefined;
    if (!pending) return;
    const value = latest as T;
    pending = false;
    latest = undefined;
    apply(value);
    timer = setTimeout(flush, intervalMs);
  };

  return {
    push(value) {
      pending = true;
      latest = value;
      if (timer === undefined) flush();
    },
    cancel() {
      clearTimeout(timer);
      timer = undefined;
      pending = false;
      latest = undefined;
    },
  };
}
