// Passes on the latest of a stream of values at most once per interval: the
// first value at once, and whatever arrived since at the end of each interval.
// Values in between are superseded, never queued. `cancel` drops a pending one.
export interface Throttled<T> {
  push(value: T): void;
  cancel(): void;
}

export function throttleLatest<T>(intervalMs: number, apply: (value: T) => void): Throttled<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let pending: { value: T } | undefined;

  const flush = () => {
    timer = undefined;
    if (!pending) return;
    const { value } = pending;
    pending = undefined;
    apply(value);
    timer = setTimeout(flush, intervalMs);
  };

  return {
    push(value) {
      pending = { value };
      if (timer === undefined) flush();
    },
    cancel() {
      clearTimeout(timer);
      timer = undefined;
      pending = undefined;
    },
  };
}
