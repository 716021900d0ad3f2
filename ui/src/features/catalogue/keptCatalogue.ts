// The last catalogue the service sent, kept in local storage (cv_catalogue)
// with the time it was read, so that the cards can be drawn while the
// service cannot be reached (also right after a start without it). Beside the
// catalogue it keeps the last entries of installed apps that the catalogue
// stopped listing, so that their cards keep their name and icon.
import { appKey, isAppSlug, readAppRecord } from '../../lib/records';
import type { AppRecord } from '../../lib/types';

const STORAGE_KEY = 'cv_catalogue';

// Local storage holds a few MiB for the whole page. The kept copy takes at
// most this many entries and this many characters of JSON; entries of
// installed apps are the last to be left out, and icon addresses longer than
// a plain URL (a data: image, say) are not kept at all.
export const KEPT_MAX_ENTRIES = 500;
export const KEPT_MAX_CHARS = 256 * 1024;
const KEPT_MAX_ICON_URL = 2048;

export interface KeptCatalogue {
  // When the service sent it, as an ISO 8601 text.
  readAt: string;
  // The catalogue as it was read, in its order.
  apps: AppRecord[];
  // Installed apps the catalogue no longer listed, as it last listed them.
  retired: AppRecord[];
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

function readEntries(value: unknown): AppRecord[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const apps: AppRecord[] = [];
  for (const entry of value) {
    const app = readAppRecord(entry);
    if (!app || seen.has(appKey(app))) continue;
    seen.add(appKey(app));
    apps.push(app);
  }
  return apps;
}

// The kept copy, read as carefully as an answer of the service: storage may
// hold anything (an older page's format, a damaged value). What cannot be
// read is treated as no copy at all; single unreadable entries are left out.
export function readKeptCatalogue(): KeptCatalogue | null {
  let value: unknown;
  try {
    value = JSON.parse(localStorage.getItem(STORAGE_KEY) ?? 'null');
  } catch {
    return null;
  }
  if (!isObject(value) || typeof value.readAt !== 'string' || !Array.isArray(value.apps)) return null;
  if (Number.isNaN(new Date(value.readAt).getTime())) return null;
  return { readAt: value.readAt, apps: readEntries(value.apps), retired: readEntries(value.retired) };
}

// Only the fields a card draws from.
function slim(app: AppRecord): AppRecord {
  const kept: AppRecord = { id: app.id, slug: app.slug, name: app.name };
  if (app.iconUrl && app.iconUrl.length <= KEPT_MAX_ICON_URL) kept.iconUrl = app.iconUrl;
  if (app.latest) kept.latest = app.latest.map(({ platform, channel, version }) => ({ platform, channel, version }));
  return kept;
}

// Keeps a catalogue just read, and returns the copy as it was stored (or as
// it would have been, when storage is full: the page goes on with it in
// memory). `installed` tells which slugs have an install record: their
// entries are kept first, and an installed app that the new catalogue no
// longer lists keeps its last entry among the retired ones.
export function keepCatalogue(apps: readonly AppRecord[], readAt: Date, installed: (slug: string) => boolean): KeptCatalogue {
  const before = readKeptCatalogue();
  const listed = new Set(apps.map((app) => app.slug));
  const retired = new Map<string, AppRecord>();
  for (const app of [...(before?.retired ?? []), ...(before?.apps ?? [])]) {
    if (!listed.has(app.slug) && isAppSlug(app.slug) && installed(app.slug)) retired.set(app.slug, app);
  }

  // Which entries fit: installed ones first, then the rest in catalogue
  // order, each while the count and the size allow.
  const candidates = [...apps.map((app) => ({ app, retired: false })), ...[...retired.values()].map((app) => ({ app, retired: true }))];
  const order = [...candidates.filter((c) => installed(c.app.slug)), ...candidates.filter((c) => !installed(c.app.slug))];
  const chosen = new Set<(typeof candidates)[number]>();
  const slimmed = new Map<(typeof candidates)[number], AppRecord>();
  let chars = 64;
  for (const candidate of order) {
    if (chosen.size >= KEPT_MAX_ENTRIES) break;
    const entry = slim(candidate.app);
    const size = JSON.stringify(entry).length + 1;
    if (chars + size > KEPT_MAX_CHARS) continue;
    chars += size;
    chosen.add(candidate);
    slimmed.set(candidate, entry);
  }
  const pick = (isRetired: boolean) => candidates.filter((c) => c.retired === isRetired && chosen.has(c)).map((c) => slimmed.get(c)!);
  const kept: KeptCatalogue = { readAt: readAt.toISOString(), apps: pick(false), retired: pick(true) };
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify(kept));
  } catch {
    // Storage is full or refused: the copy from before stays, which is older
    // but still the best there is for a start without the service.
  }
  return kept;
}
