import type { AppRecord, ReleaseSummary } from '../../lib/types';
import type { InstallRecord } from './installRecord';

// Letter-tile colours, taken in this order by the card's position in the list.
export const tilePalette = ['#7c6cff', '#e0633a', '#1d9e75', '#d99a1f', '#2f7ad1', '#d4537e'] as const;

export function tileColour(index: number): string {
  const n = tilePalette.length;
  return tilePalette[((index % n) + n) % n]!;
}

// The app's Windows stable release; a catalogue entry without a `latest` list
// counts as having none.
export function findRelease(app: AppRecord): ReleaseSummary | null {
  const latest = Array.isArray(app.latest) ? app.latest : [];
  return latest.find((r) => r?.platform === 'WINDOWS' && r?.channel === 'STABLE') ?? null;
}

export type CardState =
  | { kind: 'coming-soon' }
  | { kind: 'downloading' }
  | { kind: 'paused'; pct: number }
  | { kind: 'installed' }
  | { kind: 'update'; version: string }
  | { kind: 'not-installed' }
  | { kind: 'unlisted' };

// The first state that applies. An update is any difference of the version
// texts, an older published version included. `kept` is the percentage an
// unfinished download left on disk to resume from, or null. An app the
// catalogue does not list has no release to install or update to: installed,
// it can be opened and uninstalled; uninstalled, nothing is left to do.
export function cardState(
  app: AppRecord,
  record: InstallRecord | null,
  downloading: boolean,
  kept: number | null = null,
  listed = true,
): CardState {
  if (!listed) return record ? { kind: 'installed' } : { kind: 'unlisted' };
  const release = findRelease(app);
  if (!release) return { kind: 'coming-soon' };
  if (downloading) return { kind: 'downloading' };
  if (kept !== null) return { kind: 'paused', pct: kept };
  if (!record) return { kind: 'not-installed' };
  if (record.version !== release.version) return { kind: 'update', version: release.version };
  return { kind: 'installed' };
}

export function cardSubtitle(app: AppRecord, record: InstallRecord | null): string {
  if (record) return `installed v${record.version}`;
  const release = findRelease(app);
  return release ? `v${release.version}` : 'in the works';
}
