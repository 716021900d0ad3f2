import { render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';

import type { DownloadState } from './api/downloads';
import { installStandinHost } from '../../test/standinHost';
import { AppCard } from './AppCard';
import { notes, notesPath as path } from './testFixtures';

// The page was reloaded while the host downloaded version 2.0.0 of notes:
// the mark the install left behind is all the new page has.

function reloadedPage(states: (DownloadState | null)[]) {
  localStorage.setItem('cv_installing_notes', '2.0.0');
  const host = installStandinHost(window);
  host.handle('download_state', () => (states.length > 1 ? states.shift() : states[0]) ?? null);
  render(<AppCard app={notes} index={0} />);
  return screen.getByRole('article', { name: 'notes' });
}

describe('an install the host finished for an earlier page', () => {
  beforeEach(() => localStorage.clear());

  it('shows the running download, then records the finished one with the version it installed', async () => {
    const card = reloadedPage([
      { state: 'running', pct: 40 },
      { state: 'done', path },
    ]);
    expect(await within(card).findByText('Downloading 40%')).toBeInTheDocument();
    expect(await within(card).findByRole('button', { name: 'Open' })).toBeInTheDocument();
    expect(within(card).getByText('installed v2.0.0')).toBeInTheDocument();
    expect(JSON.parse(localStorage.getItem('cv_installed_notes') ?? 'null')).toEqual({ version: '2.0.0', path, name: 'notes' });
    expect(localStorage.getItem('cv_installing_notes')).toBeNull();
  });

  it.each([
    ['failed there', { state: 'failed' } as const, true],
    ['is unknown to a host started since', null, false],
  ])('that %s leaves the app not installed and drops the mark', async (_, state, failed) => {
    const card = reloadedPage([state]);
    expect(await within(card).findByRole('button', { name: 'Install' })).toBeInTheDocument();
    await expect.poll(() => localStorage.getItem('cv_installing_notes')).toBeNull();
    if (failed) expect(await within(card).findByText('Install failed')).toBeInTheDocument();
    else expect(within(card).queryByText('Install failed')).toBeNull();
    expect(localStorage.getItem('cv_installed_notes')).toBeNull();
  });
});
