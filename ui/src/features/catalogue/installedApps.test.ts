import { expect, it } from 'vitest';

import type { AppRecord } from '../../lib/types';
import { installedApps } from './installedApps';

const release = [{ platform: 'WINDOWS', channel: 'STABLE', version: '2.0' }];
const entry = (slug: string, name: string): AppRecord => ({ id: slug, slug, name, latest: release });
const install = (slug: string, record: unknown) =>
  localStorage.setItem(`cv_installed_${slug}`, typeof record === 'string' ? record : JSON.stringify(record));

it('lists every installed app: the listed ones in catalogue order, then the others by name from what is left of them', () => {
  install('tempo', { version: '0.9.0', path: '/a/tempo.sh', name: 'Tempo Timer' });
  install('quill', { version: '1.0', path: '/a/quill.sh' });
  install('zed', { version: '1.0', path: '/a/zed.sh', name: 'Zed Editor' });
  // Installed before names were stored, and withdrawn before any entry was kept.
  install('ancient', { version: '0.1', path: '/a/ancient.sh' });
  // Damaged records and a key that is no app's are not installs.
  install('broken', 'not json');
  install('half', { version: '1.0' });
  localStorage.setItem('cv_installed_../../etc', JSON.stringify({ version: '1', path: '/x' }));
  localStorage.setItem('cv_installing_orbit', '3.1.0');

  const catalogue = [entry('orbit', 'Orbit Chat'), entry('tempo', 'Tempo Timer'), entry('quill', 'Quill Notes')];
  const retired = [{ ...entry('zed', 'Zed'), iconUrl: 'http://svc/zed.svg' }];
  const { listed, unlisted } = installedApps(catalogue, retired);
  expect(listed.map((app) => app.slug)).toEqual(['tempo', 'quill']);
  // The kept entry keeps its icon but offers no release: nothing to update to.
  expect(unlisted).toEqual([
    { id: 'installed:ancient', slug: 'ancient', name: 'ancient' },
    { id: 'zed', slug: 'zed', name: 'Zed', iconUrl: 'http://svc/zed.svg', latest: [] },
  ]);

  // Without any catalogue (offline, nothing kept) every install is drawn from its record.
  expect(installedApps([], []).unlisted.map((app) => app.name)).toEqual(['ancient', 'quill', 'Tempo Timer', 'Zed Editor']);
});
