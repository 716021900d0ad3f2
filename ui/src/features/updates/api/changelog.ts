import { fetchLauncherFile } from './launcherFiles';

export interface ChangelogEntry {
  version: string;
  date: string;
  changes: string[];
}

function isEntry(value: unknown): value is ChangelogEntry {
  if (value === null || typeof value !== 'object') return false;
  const entry = value as Record<string, unknown>;
  return (
    typeof entry.version === 'string' &&
    typeof entry.date === 'string' &&
    Array.isArray(entry.changes) &&
    entry.changes.every((change) => typeof change === 'string')
  );
}

// The changelog as served, newest first by the service's choice. An answer
// that is JSON but not a list of whole entries (an error object sent with a
// failure status, an entry without its changes) is refused like a failed
// request, so the dialog shows its failure text instead of half a list.
export async function fetchChangelog(): Promise<ChangelogEntry[]> {
  const body = await fetchLauncherFile('changelog.json');
  if (!Array.isArray(body) || !body.every(isEntry)) throw new Error('malformed changelog');
  return body;
}
