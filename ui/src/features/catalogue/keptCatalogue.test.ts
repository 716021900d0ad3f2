import { expect, it } from 'vitest';

import type { AppRecord } from '../../lib/types';
import { keepCatalogue, KEPT_MAX_CHARS, KEPT_MAX_ENTRIES, readKeptCatalogue } from './keptCatalogue';

const app = (slug: string, extra: Partial<AppRecord> = {}): AppRecord => ({
  id: slug,
  slug,
  name: `App ${slug}`,
  latest: [{ platform: 'WINDOWS', channel: 'STABLE', version: '1.0' }],
  ...extra,
});
const at = new Date('2026-12-17T22:42:00Z');
const none = () => false;

it.each([
  ['not JSON', '{"readAt":'],
  ['JSON of the wrong kind', '[1,2]'],
  ['no time', JSON.stringify({ apps: [] })],
  ['a time that is no time', JSON.stringify({ readAt: 'yesterday', apps: [] })],
  ['apps of the wrong kind', JSON.stringify({ readAt: at.toISOString(), apps: 'quill' })],
])('reads %s as no kept catalogue', (_name, stored) => {
  localStorage.setItem('cv_catalogue', stored);
  expect(readKeptCatalogue()).toBeNull();
});

it('keeps what a card needs with the time, leaves out unreadable entries, and survives a full storage', () => {
  keepCatalogue([app('quill', { iconUrl: 'http://svc/quill.svg' }), app('tempo', { iconUrl: `data:image/png;base64,${'A'.repeat(4000)}` })], at, none);
  const stored = JSON.parse(localStorage.getItem('cv_catalogue')!) as { apps: unknown[] };
  stored.apps.push(null, { id: 9, slug: '../x', name: 'Bad' });
  localStorage.setItem('cv_catalogue', JSON.stringify(stored));
  const kept = readKeptCatalogue()!;
  expect(kept.readAt).toBe('2026-12-17T22:42:00.000Z');
  // An icon address as long as an image is not kept; the card draws its letter.
  expect(kept.apps).toEqual([app('quill', { iconUrl: 'http://svc/quill.svg' }), app('tempo')]);

  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = () => {
    throw new DOMException('full', 'QuotaExceededError');
  };
  try {
    expect(keepCatalogue([app('orbit')], at, none).apps).toEqual([app('orbit')]);
  } finally {
    Storage.prototype.setItem = setItem;
  }
  // The older copy stays for the next start.
  expect(readKeptCatalogue()!.apps.map((a) => a.slug)).toEqual(['quill', 'tempo']);
});

it('keeps the last entry of an installed app the catalogue stops listing, and forgets others', () => {
  const installed = (slug: string) => slug === 'tempo';
  keepCatalogue([app('quill'), app('tempo'), app('orbit')], at, installed);
  const later = keepCatalogue([app('quill')], new Date(at.getTime() + 60_000), installed);
  expect(later.apps.map((a) => a.slug)).toEqual(['quill']);
  expect(later.retired).toEqual([app('tempo')]);
  // Still kept through further reads, until it is uninstalled.
  expect(keepCatalogue([app('quill')], at, installed).retired).toEqual([app('tempo')]);
  expect(keepCatalogue([app('quill')], at, none).retired).toEqual([]);
});

it('stays within its bounds, giving up entries of apps not installed first', () => {
  const many = Array.from({ length: KEPT_MAX_ENTRIES + 50 }, (_, i) => app(`app-${i}`));
  const lastInstalled = `app-${KEPT_MAX_ENTRIES + 49}`;
  const kept = keepCatalogue(many, at, (slug) => slug === lastInstalled);
  expect(kept.apps).toHaveLength(KEPT_MAX_ENTRIES);
  expect(kept.apps.at(-1)!.slug).toBe(lastInstalled);

  const big = Array.from({ length: 300 }, (_, i) => app(`big-${i}`, { name: `${'N'.repeat(2000)} ${i}` }));
  keepCatalogue(big, at, (slug) => slug === 'big-299');
  const text = localStorage.getItem('cv_catalogue')!;
  expect(text.length).toBeLessThanOrEqual(KEPT_MAX_CHARS);
  expect(readKeptCatalogue()!.apps.map((a) => a.slug)).toContain('big-299');
});
