import type { AppRecord, ReleaseSummary } from '../../lib/types';
import { texts } from './cardTexts';
import type { DownloadView } from './downloadReducer';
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
  | { kind: 'repair'; label: string }
  | { kind: 'update'; version: string }
  | { kind: 'not-installed' }
  | { kind: 'unlisted' };

// What a check of the installed file found; see downloadReducer.ts.
export type FileCheck = DownloadView['check'];

// The first state that applies. An update is any difference of the version
// texts, an older published version included. `kept` is the percentage an
// unfinished download left on disk to resume from, or null: it is offered
// unless the installed version is the published one (then it belongs to
// another release, and Open and Uninstall are what the user needs). A stored
// file found damaged is offered as Repair, a missing one found by Open as
// Reinstall. An app the catalogue does not list has no release to install or
// update to: installed, it can be opened and uninstalled; uninstalled,
// nothing is left to do.
export function cardState(
  app: AppRecord,
  record: InstallRecord | null,
  downloading: boolean,
  kept: number | null = null,
  listed = true,
  check: FileCheck = null,
): CardState {
  if (!listed) return record ? { kind: 'installed' } : { kind: 'unlisted' };
  const release = findRelease(app);
  if (!release) return { kind: 'coming-soon' };
  if (downloading) return { kind: 'downloading' };
  const current = record !== null && record.version === release.version;
  if (kept !== null && !current) return { kind: 'paused', pct: kept };
  if (!record) return { kind: 'not-installed' };
  if (!current) return { kind: 'update', version: release.version };
  if (check !== null && check !== 'verifying' && check.state !== 'intact') {
    return { kind: 'repair', label: check.byOpen && check.state === 'missing' ? texts.reinstall : texts.repair };
  }
  return { kind: 'installed' };
}

export function cardSubtitle(app: AppRecord, record: InstallRecord | null): string {
  if (record) return `installed v${record.version}`;
  const release = findRelease(app);
  return release ? `v${release.version}` : 'in the works';
}
