import { expect, it } from 'vitest';

import { readCatalogue, readUser } from './records';

const app = { id: 1, slug: 'tempo', name: 'Tempo' };

it.each<[string, unknown, unknown[], number]>([
  ['a well-formed entry, extra fields dropped', { apps: [{ ...app, extra: 1, iconUrl: '/i.svg' }] }, [{ ...app, iconUrl: '/i.svg' }], 0],
  ['null and non-object entries', { apps: [null, 7, 'x', [], app] }, [app], 4],
  [
    'entries without a name, slug or usable id',
    { apps: [{ id: 2, slug: 'a' }, { id: 3, name: 'B' }, { slug: 'c', name: 'C' }, { id: {}, slug: 'd', name: 'D' }, { id: 5, slug: 'e', name: '  ' }] },
    [],
    5,
  ],
  ['a slug that would change the request path', { apps: [{ id: 6, slug: '../admin', name: 'X' }, { id: 7, slug: 'a?b', name: 'Y' }] }, [], 2],
  ['a second entry with the same id', { apps: [app, { ...app, name: 'Copy' }, { ...app, id: '1' }] }, [app, { ...app, id: '1' }], 1],
  [
    'unreadable release entries and icon values',
    { apps: [{ ...app, iconUrl: 42, latest: [null, { platform: 'WINDOWS', channel: 'STABLE' }, { platform: 'WINDOWS', channel: 'STABLE', version: '1.0' }] }] },
    [{ ...app, latest: [{ platform: 'WINDOWS', channel: 'STABLE', version: '1.0' }] }],
    0,
  ],
])('catalogue: %s', (_name, answer, apps, skipped) => {
  expect(readCatalogue(answer)).toEqual({ apps, skipped });
});

it.each<[string, unknown]>([
  ['a list of the wrong kind', { apps: { 0: app } }],
  ['a text', { apps: 'oops' }],
  ['no list (an empty or non-JSON body reads as {})', {}],
  ['no answer at all', null],
])('catalogue that cannot be read: %s', (_name, answer) => {
  expect(readCatalogue(answer)).toBeNull();
});

it('reads a user only with a text e-mail', () => {
  expect(readUser({ email: 'a@b.co', id: 1 })).toEqual({ email: 'a@b.co' });
  for (const bad of [null, 'a@b.co', {}, { email: 7 }, { email: { x: 1 } }]) expect(readUser(bad)).toBeNull();
});
