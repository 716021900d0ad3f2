// The host's download commands for one app, named by its slug: how its
// download stands in this launcher process, what an unfinished one kept on
// disk, stopping it, and following its events. Installing itself is in
// install.ts.
import {
  DOWNLOAD_ENDED,
  DOWNLOAD_PROGRESS,
  DOWNLOAD_QUEUED,
  DOWNLOAD_RECONNECTING,
  listen,
  type DownloadEnded,
  type DownloadProgress,
} from '../../../lib/host';

export { cancelDownload, downloadState, partialDownload, pauseDownload } from '../../../lib/host';
export type { DownloadEnded, DownloadProgress, DownloadState, PartialDownload } from '../../../lib/host';

// Where the events of one app's download go. `ended` is left out by the
// card's own install, which learns the end from the command's answer.
export interface DownloadSink {
  progress(event: DownloadProgress): void;
  reconnecting(attempt: number, tries: number): void;
  queued(position: number): void;
  ended?(event: DownloadEnded): void;
}

const num = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const mine = (slug: string, payload: unknown): payload is Record<string, unknown> =>
  typeof payload === 'object' && payload !== null && (payload as { slug?: unknown }).slug === slug;
const OUTCOMES = ['done', 'failed', 'paused', 'cancelled'];

// Subscribes to the app's download events; resolves once the subscriptions
// are in place (so that nothing sent after is missed), with the function that
// ends them. Progress is the one that must be there: its failure fails the
// call; the others only add detail.
export async function followDownload(slug: string, sink: DownloadSink): Promise<() => void> {
  const progress = await listen<unknown>(DOWNLOAD_PROGRESS, (p) => {
    // Passed on as it came (the reducer reads its numbers with care): progress
    // arrives for every chunk, and nothing is built for it here.
    if (mine(slug, p) && num(p.pct)) sink.progress(p as unknown as DownloadProgress);
  });
  const none = () => () => Promise.resolve();
  const others = await Promise.all([
    listen<unknown>(DOWNLOAD_RECONNECTING, (p) => {
      if (mine(slug, p) && num(p.attempt) && num(p.tries)) sink.reconnecting(p.attempt, p.tries);
    }).catch(none),
    listen<unknown>(DOWNLOAD_QUEUED, (p) => {
      if (mine(slug, p) && num(p.position)) sink.queued(p.position);
    }).catch(none),
    sink.ended
      ? listen<unknown>(DOWNLOAD_ENDED, (p) => {
          if (mine(slug, p) && typeof p.outcome === 'string' && OUTCOMES.includes(p.outcome)) sink.ended?.(p as unknown as DownloadEnded);
        }).catch(none)
      : Promise.resolve(none()),
  ]);
  return () => {
    for (const stop of [progress, ...others]) stop().catch(() => undefined);
  };
}
