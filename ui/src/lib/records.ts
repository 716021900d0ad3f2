// Reading the service's records defensively: an answer may lack any field or
// carry the wrong kind of value, and nothing drawn from it may throw. Each
// reader keeps what it can use and leaves the rest out.
import type { AppRecord, ReleaseSummary, User } from './types';

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);
const nonEmptyText = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';
// Slugs go into request paths, storage keys and the host's folder names as
// they are, so only URL-safe ones are taken.
const SLUG = /^[A-Za-z0-9][A-Za-z0-9._-]*$/;
export const isAppSlug = (value: unknown): value is string => typeof value === 'string' && SLUG.test(value);

// A user needs a text e-mail (empty is allowed: the shell then shows none).
export function readUser(value: unknown): User | null {
  if (!isObject(value) || typeof value.email !== 'string') return null;
  return { email: value.email };
}

function readReleaseSummary(value: unknown): ReleaseSummary | null {
  if (!isObject(value)) return null;
  const { platform, channel, version } = value;
  if (typeof platform !== 'string' || typeof channel !== 'string' || !nonEmptyText(version)) return null;
  return { platform, channel, version };
}

// A card needs an id (text or number), a URL-safe slug and a name; an icon address and
// a release list are optional, and release entries it cannot read are dropped.
export function readAppRecord(value: unknown): AppRecord | null {
  if (!isObject(value)) return null;
  const { id, slug, name, iconUrl, latest } = value;
  if (!(nonEmptyText(id) || (typeof id === 'number' && Number.isFinite(id)))) return null;
  if (!isAppSlug(slug) || !nonEmptyText(name)) return null;
  const app: AppRecord = { id, slug, name };
  if (typeof iconUrl === 'string' && iconUrl !== '') app.iconUrl = iconUrl;
  if (Array.isArray(latest)) app.latest = latest.map(readReleaseSummary).filter((r) => r !== null);
  return app;
}

// An id may be a number or a text; the key keeps 1 and "1" apart.
export const appKey = (app: AppRecord) => `${typeof app.id}:${String(app.id)}`;

export interface CatalogueReading {
  apps: AppRecord[];
  // Entries left out because a card could not be drawn from them.
  skipped: number;
}

// The catalogue answer's `apps` list. An answer without one (an empty body,
// a page of HTML, `apps` of the wrong kind) cannot be read: null, which the
// catalogue page shows as a failure, never as an empty catalogue. Entries
// with an id already seen are left out too (the grid keys cards by id).
export function readCatalogue(answer: unknown): CatalogueReading | null {
  if (!isObject(answer) || !Array.isArray(answer.apps)) return null;
  const list = answer.apps as unknown[];
  const apps: AppRecord[] = [];
  const seen = new Set<string>();
  for (const entry of list) {
    const app = readAppRecord(entry);
    const key = app ? appKey(app) : '';
    if (!app || seen.has(key)) continue;
    seen.add(key);
    apps.push(app);
  }
  return { apps, skipped: list.length - apps.length };
}
