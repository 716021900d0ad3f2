// What My apps lists: every app this computer has an install record for,
// whether or not the catalogue lists it now.
import type { AppRecord } from '../../lib/types';
import { listInstallRecords } from './installRecord';

export interface InstalledApps {
  // Installed apps the catalogue lists, in its order.
  listed: AppRecord[];
  // Installed apps it does not list, by name: drawn from their last
  // catalogue entry where one was kept, else from the install record alone.
  unlisted: AppRecord[];
}

// `apps` is the catalogue shown (read now or kept), `retired` the kept
// entries of installed apps it stopped listing. Read on every call, so that
// the list follows the install records as they stand.
export function installedApps(apps: readonly AppRecord[], retired: readonly AppRecord[]): InstalledApps {
  const records = new Map(listInstallRecords().map(({ slug, record }) => [slug, record]));
  const listed = apps.filter((app) => records.has(app.slug));
  const shown = new Set(listed.map((app) => app.slug));
  const lastEntries = new Map(retired.map((app) => [app.slug, app]));
  const unlisted: AppRecord[] = [];
  for (const [slug, record] of records) {
    if (shown.has(slug)) continue;
    // No catalogue entry left: a plain card with the name stored at install
    // (the slug for records from before names were stored), and no release.
    const last = lastEntries.get(slug);
    unlisted.push(last ? { ...last, latest: [] } : { id: `installed:${slug}`, slug, name: record.name ?? slug });
  }
  unlisted.sort((a, b) => a.name.localeCompare(b.name, 'en-US'));
  return { listed, unlisted };
}
