import { describe, expect, it } from 'vitest';

import { downloadReducer, failedOutcome, initialView, secondsLeft, speedOf, type DownloadAction, type DownloadView } from './downloadReducer';

const MB = 1024 * 1024;
const run = (actions: DownloadAction[], from: DownloadView = initialView) => actions.reduce(downloadReducer, from);
// Progress of a 100 MB download, `mb` done at `seconds`.
const at = (seconds: number, mb: number): DownloadAction => ({
  type: 'progress',
  pct: Math.floor(mb),
  downloaded: mb * MB,
  total: 100 * MB,
  at: seconds * 1000,
});

describe('a card download', () => {
  it.each<[string, DownloadAction[], Partial<DownloadView>]>([
    ['starts at the kept percentage', [{ type: 'kept', pct: 47 }, { type: 'start' }], { pct: 47, kept: null, activity: { kind: 'starting' } }],
    ['waits in the queue, then runs', [{ type: 'start' }, { type: 'queued', position: 2 }], { activity: { kind: 'queued', position: 2 } }],
    ['leaves the queue with its first progress', [{ type: 'start' }, { type: 'queued', position: 1 }, at(0, 0)], { activity: { kind: 'running', reconnecting: null } }],
    ['ignores progress that comes after its end', [{ type: 'start' }, { type: 'ended', outcome: 'cancelled', name: 'notes' }, at(1, 5)], { pct: 0, activity: { kind: 'idle' } }],
    ['pauses at what the bar reached', [{ type: 'start' }, at(0, 40), { type: 'stop', keep: true }, { type: 'ended', outcome: 'paused', name: 'notes' }], { kept: 40, stopping: null, notice: 'notes paused at 40%.' }],
    ['pauses in the queue without a percentage', [{ type: 'start' }, { type: 'queued', position: 3 }, { type: 'ended', outcome: 'paused', name: 'notes' }], { kept: null, notice: 'notes paused.' }],
    ['cancels', [{ type: 'start' }, at(0, 40), { type: 'ended', outcome: 'cancelled', name: 'notes' }], { kept: null, notice: 'notes download cancelled.' }],
    ['fails with its text after a pause was asked', [{ type: 'start' }, at(0, 100), { type: 'stop', keep: true }, { type: 'ended', outcome: 'failed', error: 'Install failed' }], { error: 'Install failed', kept: null, notice: null, stopping: null }],
    ['says the install', [{ type: 'start' }, at(0, 100), { type: 'ended', outcome: 'done', name: 'notes', version: '2.0.0' }], { notice: 'notes 2.0.0 installed.', activity: { kind: 'idle' } }],
    ['reconnects until data flows again', [{ type: 'start' }, at(0, 10), { type: 'reconnecting', attempt: 2, tries: 6 }], { activity: { kind: 'running', reconnecting: { attempt: 2, tries: 6 } } }],
    ['clears a stop the host had nothing for', [{ type: 'start' }, { type: 'stop', keep: false }, { type: 'stop-unneeded' }], { stopping: null }],
    ['reads any percentage as a whole one from 0 to 100', [{ type: 'start' }, { type: 'progress', pct: 101.6, downloaded: -5, total: Number.NaN, at: 0 }], { pct: 100, downloaded: 0, total: 0 }],
  ])('%s', (_name, actions, expected) => {
    expect(run(actions)).toMatchObject(expected);
  });

  it('shows a speed averaged over the last seconds, and the time left once it is a fair guess', () => {
    // 1 MB/s for 4 s, then 3 MB/s: the average follows within the window.
    const steady = run([{ type: 'start' }, at(0, 0), at(0.5, 0.5)]);
    expect(speedOf(steady)).toBeNull();
    const second = run([at(1, 1)], steady);
    expect(speedOf(second)).toBeCloseTo(MB);
    expect(secondsLeft(second)).toBeNull();
    const fourth = run([at(2, 2), at(3, 3), at(4, 4)], second);
    expect(secondsLeft(fourth)).toBeCloseTo(96);
    const faster = run([at(5, 7), at(6, 10), at(7, 13)], fourth);
    // The window holds 2 s..7 s: 11 MB in 5 s.
    expect(speedOf(faster)! / MB).toBeCloseTo(11 / 5);
    // Started again from zero, or cut: the average starts afresh.
    expect(speedOf(run([at(7.5, 0)], faster))).toBeNull();
    expect(speedOf(run([{ type: 'reconnecting', attempt: 1, tries: 6 }], faster))).toBeNull();
    // No size known: no time left.
    expect(secondsLeft({ ...fourth, total: 0 })).toBeNull();
  });
});

describe('the end of a download call, from its answer', () => {
  it.each([
    ['Download paused', { outcome: 'paused' }],
    ['Download cancelled', { outcome: 'cancelled' }],
    ['Failed to start the app (os error 8)', { outcome: 'failed', error: 'Install failed' }],
    [new Error('Not enough disk space: 100 MB needed, 63.9 MB free.'), { outcome: 'failed', error: 'Not enough disk space: 100 MB needed, 63.9 MB free.' }],
  ])('%s', (failure, outcome) => {
    expect(failedOutcome(failure)).toEqual(outcome);
  });
});
