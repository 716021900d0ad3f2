// The states of one card's download, install and file check, as one reducer:
// the card's own installs and a download found after a page reload go through
// it alike, so that both show and say the same. Progress, queue places and
// reconnects arrive as the host's events; the end of a download as its
// outcome. The texts come from cardTexts.ts.
import { failureMessage } from '../../lib/errors';
import { notices, texts } from './cardTexts';

export type FileState = 'intact' | 'damaged' | 'missing';

export type Activity =
  // Install was pressed: the release, the disk and the host are being asked.
  | { kind: 'starting' }
  | { kind: 'queued'; position: number | null }
  | { kind: 'running'; reconnecting: { attempt: number; tries: number } | null }
  | { kind: 'idle' };

interface Sample {
  at: number;
  downloaded: number;
}

export interface DownloadView {
  activity: Activity;
  // The bar: a whole percentage 0..100.
  pct: number;
  downloaded: number;
  // 0 when the size is not known.
  total: number;
  // Recent progress (time in milliseconds, bytes done), for the speed.
  samples: Sample[];
  // The stop asked for while the download runs or waits.
  stopping: 'pause' | 'cancel' | null;
  // The percentage an unfinished download kept on disk, offered as Resume.
  kept: number | null;
  // The error line (read out at once) and the status region's text.
  error: string | null;
  notice: string | null;
  // What Verify, or a failed Open, found about the stored file; `byOpen`
  // when Open found it (a missing file is then offered as Reinstall).
  check: 'verifying' | { state: FileState; byOpen: boolean } | null;
}

export type DownloadAction =
  | { type: 'start' }
  | { type: 'queued'; position: number }
  | { type: 'progress'; pct: number; downloaded: number; total: number; at: number }
  | { type: 'reconnecting'; attempt: number; tries: number }
  | { type: 'stop'; keep: boolean }
  | { type: 'stop-failed'; keep: boolean }
  // The host had no download of the app to stop (it had not been handed one yet).
  | { type: 'stop-unneeded' }
  | { type: 'ended'; outcome: 'done'; name: string; version: string }
  | { type: 'ended'; outcome: 'paused' | 'cancelled'; name: string }
  | { type: 'ended'; outcome: 'failed'; error: string }
  | { type: 'kept'; pct: number | null }
  | { type: 'discarded'; name: string }
  // Another action of the card (open, uninstall) began, failed or finished.
  | { type: 'began' }
  | { type: 'failed'; error: string }
  | { type: 'said'; notice: string | null }
  | { type: 'verifying' }
  | { type: 'checked'; state: FileState; byOpen: boolean };

export const initialView: DownloadView = {
  activity: { kind: 'idle' },
  pct: 0,
  downloaded: 0,
  total: 0,
  samples: [],
  stopping: null,
  kept: null,
  error: null,
  notice: null,
  check: null,
};

// The speed is the average over this much of the latest progress, so that it
// does not jump with every redraw.
export const SPEED_WINDOW_MS = 5_000;
// The speed is shown once progress has come for this long, the time left once
// the average covers this much.
const SPEED_AFTER_MS = 1_000;
const TIME_LEFT_AFTER_MS = 3_000;

// A percentage as the host computes it (commands/progress_percent.h): whole,
// rounded down, from 0 to 100; anything else the page is given is read so.
export const clampPercent = (pct: number) => (Number.isFinite(pct) ? Math.min(100, Math.max(0, Math.floor(pct))) : 0);

const count = (n: number) => (Number.isFinite(n) && n > 0 ? n : 0);

export function downloadReducer(view: DownloadView, action: DownloadAction): DownloadView {
  const busy = view.activity.kind !== 'idle';
  switch (action.type) {
    case 'start':
      // The bar starts where kept bytes end.
      return {
        ...initialView,
        activity: { kind: 'starting' },
        pct: view.kept ?? 0,
      };
    case 'queued':
      if (!busy) return view;
      return { ...view, activity: { kind: 'queued', position: action.position > 0 ? action.position : null } };
    case 'progress': {
      // Events that come after the end (or before a start) move nothing.
      if (!busy) return view;
      const downloaded = count(action.downloaded);
      const last = view.samples[view.samples.length - 1];
      // Fewer bytes than before: the download started again from zero.
      const kept = last && downloaded >= last.downloaded ? view.samples.filter((s) => s.at >= action.at - SPEED_WINDOW_MS) : [];
      return {
        ...view,
        activity: { kind: 'running', reconnecting: null },
        pct: clampPercent(action.pct),
        downloaded,
        total: count(action.total),
        samples: [...kept, { at: action.at, downloaded }],
      };
    }
    case 'reconnecting':
      if (!busy) return view;
      // The speed starts afresh once data flows again.
      return { ...view, activity: { kind: 'running', reconnecting: { attempt: action.attempt, tries: action.tries } }, samples: [] };
    case 'stop':
      return busy ? { ...view, stopping: action.keep ? 'pause' : 'cancel' } : view;
    case 'stop-unneeded':
      return { ...view, stopping: null };
    case 'stop-failed':
      return { ...view, stopping: null, error: action.keep ? texts.failedToPause : texts.failedToCancel };
    case 'ended': {
      const ended = { ...view, activity: { kind: 'idle' } as const, stopping: null, samples: [] };
      switch (action.outcome) {
        case 'done':
          return { ...ended, kept: null, check: null, notice: notices.installed(action.name, action.version) };
        case 'paused': {
          // What the bar reached is what the host kept.
          const pct = view.activity.kind === 'running' ? view.pct : null;
          return { ...ended, kept: pct ?? view.kept, notice: notices.paused(action.name, pct) };
        }
        case 'cancelled':
          return { ...ended, kept: null, notice: notices.cancelled(action.name) };
        case 'failed':
          return { ...ended, error: action.error, notice: null };
      }
      break;
    }
    case 'kept':
      return { ...view, kept: action.pct === null ? null : clampPercent(action.pct) };
    case 'discarded':
      return { ...view, kept: null, notice: notices.cancelled(action.name) };
    case 'began':
      return { ...view, error: null, notice: null, check: null };
    case 'failed':
      return { ...view, error: action.error, check: view.check === 'verifying' ? null : view.check };
    case 'said':
      return { ...view, notice: action.notice };
    case 'verifying':
      return { ...view, error: null, notice: null, check: 'verifying' };
    case 'checked':
      return { ...view, check: { state: action.state, byOpen: action.byOpen } };
  }
  return view;
}

// How a download_and_run call ended, from its answer: the host answers a
// stopped download with "Download paused" or "Download cancelled", whatever
// button was pressed; anything else is a failure, shown with the card's own
// text (or the page's own message, such as "Not signed in").
export function failedOutcome(failure: unknown): { outcome: 'paused' | 'cancelled' } | { outcome: 'failed'; error: string } {
  const text = typeof failure === 'string' ? failure : null;
  if (text === texts.hostPaused) return { outcome: 'paused' };
  if (text === texts.hostCancelled) return { outcome: 'cancelled' };
  return { outcome: 'failed', error: failureMessage(failure, texts.installFailed) };
}

// Bytes per second over the latest samples; null until they cover a second.
export function speedOf(view: DownloadView): number | null {
  const first = view.samples[0];
  const last = view.samples[view.samples.length - 1];
  if (!first || !last || last.at - first.at < SPEED_AFTER_MS) return null;
  return ((last.downloaded - first.downloaded) * 1000) / (last.at - first.at);
}

// Seconds still needed at the current speed; null while that is no useful
// guess (too little progress yet, no speed, the size not known).
export function secondsLeft(view: DownloadView): number | null {
  const speed = speedOf(view);
  const first = view.samples[0];
  const last = view.samples[view.samples.length - 1];
  if (speed === null || speed <= 0 || view.total <= 0 || !first || !last || last.at - first.at < TIME_LEFT_AFTER_MS) return null;
  return Math.max(0, view.total - view.downloaded) / speed;
}
