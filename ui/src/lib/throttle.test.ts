import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { throttleLatest } from './throttle';

describe('throttleLatest', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('passes the first value at once and then the latest once per interval', () => {
    const seen: number[] = [];
    const progress = throttleLatest(250, (v: number) => seen.push(v));
    progress.push(1);
    progress.push(2);
    progress.push(3);
    expect(seen).toEqual([1]);
    vi.advanceTimersByTime(249);
    expect(seen).toEqual([1]);
    vi.advanceTimersByTime(1);
    expect(seen).toEqual([1, 3]);
    // A quiet interval ends the throttling: the next value goes through at once.
    vi.advanceTimersByTime(250);
    progress.push(4);
    expect(seen).toEqual([1, 3, 4]);
  });

  it('drops a pending value on cancel and passes nothing after it', () => {
    const seen: number[] = [];
    const progress = throttleLatest(250, (v: number) => seen.push(v));
    progress.push(1);
    progress.push(2);
    progress.cancel();
    vi.advanceTimersByTime(1000);
    expect(seen).toEqual([1]);
  });
});
