import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { installStandinHost, type StandinControl } from '../../test/standinHost';
import { AppCard } from './AppCard';
import { catalogueClient } from './api/client';
import { notes, notesRelease as release } from './testFixtures';

// The card's Pause, Cancel and "Resume <pct>%", and its reconnecting line.


function setup(kept: { pct: number; downloaded: number; total: number } | null = null) {
  const host = installStandinHost(window);
  let partial = kept;
  host.handle('partial_download', () => partial);
  let rejectDownload: (reason: unknown) => void = () => undefined;
  host.handle('download_and_run', () => new Promise((_resolve, reject) => (rejectDownload = reject)));
  // The host stops the running download the way the real one does.
  host.handle('cancel_download', (args) => {
    if (args.keep === true) {
      partial = { pct: 40, downloaded: 40, total: 100 };
      rejectDownload('Download paused');
    } else {
      partial = null;
      rejectDownload('Download cancelled');
    }
    return true;
  });
  vi.spyOn(catalogueClient, 'fetchLatestRelease').mockResolvedValue(release);
  vi.spyOn(catalogueClient, 'getToken').mockReturnValue('tok');
  render(<AppCard app={notes} index={0} />);
  return { host, user: userEvent.setup(), card: screen.getByRole('article', { name: 'notes' }) };
}

const called = (host: StandinControl, cmd: string) => host.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

async function startDownload(host: StandinControl, user: ReturnType<typeof userEvent.setup>, card: HTMLElement, label: string) {
  await user.click(within(card).getByRole('button', { name: label }));
  await waitFor(() => expect(called(host, 'download_and_run')).toHaveLength(1));
  act(() => host.emit('download-progress', { slug: 'notes', pct: 40, downloaded: 40, total: 100 }));
}

describe('AppCard pause and resume', () => {
  beforeEach(() => localStorage.clear());

  it('offers Resume with the kept percentage, also right after a start of the launcher', async () => {
    const { host, user, card } = setup({ pct: 47, downloaded: 47, total: 100 });
    const resume = await within(card).findByRole('button', { name: 'Resume 47%' });
    expect(called(host, 'partial_download')).toEqual([{ slug: 'notes' }]);
    expect(within(card).queryByRole('button', { name: 'Install' })).toBeNull();

    await user.click(resume);
    // The bar starts where the kept bytes end.
    expect(within(card).getByText('Downloading 47%')).toBeInTheDocument();
    await waitFor(() => expect(called(host, 'download_and_run')).toHaveLength(1));
  });

  it('pauses into Resume without an error line, and cancels back to Install', async () => {
    const { host, user, card } = setup();
    await startDownload(host, user, card, 'Install');
    await user.click(within(card).getByRole('button', { name: 'Pause' }));
    expect(called(host, 'cancel_download')).toEqual([{ slug: 'notes', keep: true }]);
    expect(await within(card).findByRole('button', { name: 'Resume 40%' })).toBeInTheDocument();
    expect(within(card).queryByRole('alert')).toBeNull();
    expect(within(card).getByRole('status')).toHaveTextContent('notes paused at 40%.');

    // Cancel on the paused card drops the kept bytes.
    await user.click(within(card).getByRole('button', { name: 'Cancel download' }));
    expect(called(host, 'cancel_download')).toEqual([
      { slug: 'notes', keep: true },
      { slug: 'notes', keep: false },
    ]);
    expect(await within(card).findByRole('button', { name: 'Install' })).toBeInTheDocument();
  });

  it('cancels a running download back to Install, and a network failure leaves Resume beside the error', async () => {
    const { host, user, card } = setup();
    await startDownload(host, user, card, 'Install');
    await user.click(within(card).getByRole('button', { name: 'Cancel' }));
    expect(called(host, 'cancel_download')).toEqual([{ slug: 'notes', keep: false }]);
    expect(await within(card).findByRole('button', { name: 'Install' })).toBeInTheDocument();
    expect(within(card).queryByRole('alert')).toBeNull();

    // A download that fails on its own keeps what it had: the card offers to resume it.
    host.handle('partial_download', () => ({ pct: 63, downloaded: 63, total: 100 }));
    host.handle('download_and_run', () => Promise.reject('Connection reset by peer'));
    await user.click(within(card).getByRole('button', { name: 'Install' }));
    expect(await within(card).findByRole('alert')).toHaveTextContent('Install failed');
    expect(await within(card).findByRole('button', { name: 'Resume 63%' })).toBeInTheDocument();
  });

  it('takes the partial file of a download an earlier page started as that download\u2019s, not as one to resume', async () => {
    localStorage.setItem('cv_installing_notes', '2.0.0');
    const states: unknown[] = [{ state: 'running', pct: 30 }, { state: 'done', path: '/apps/notes/notes.exe' }];
    const host = installStandinHost(window);
    host.handle('partial_download', () => ({ pct: 30, downloaded: 30, total: 100 }));
    host.handle('download_state', () => (states.length > 1 ? states.shift() : states[0]));
    render(<AppCard app={notes} index={0} />);
    const card = screen.getByRole('article', { name: 'notes' });
    expect(await within(card).findByRole('button', { name: 'Open' }, { timeout: 3000 })).toBeInTheDocument();
    expect(within(card).queryByRole('button', { name: /Resume/ })).toBeNull();
  });

  it.each([
    { button: 'Pause', keep: true, after: { role: 'button', name: 'Resume 30%' }, said: 'notes paused.' },
    { button: 'Cancel', keep: false, after: { role: 'button', name: 'Install' }, said: 'notes download cancelled.' },
  ])('$button reaches a download an earlier page started', async ({ button, keep, after, said }) => {
    localStorage.setItem('cv_installing_notes', '2.0.0');
    let state: unknown = { state: 'running', pct: 30 };
    let partial: unknown = null;
    const host = installStandinHost(window);
    host.handle('partial_download', () => partial);
    host.handle('download_state', () => state);
    host.handle('cancel_download', (args) => {
      partial = args.keep === true ? { pct: 30, downloaded: 30, total: 100 } : null;
      state = { state: 'failed', error: args.keep === true ? 'Download paused' : 'Download cancelled' };
      return true;
    });
    render(<AppCard app={notes} index={0} />);
    const card = screen.getByRole('article', { name: 'notes' });
    await userEvent.setup().click(await within(card).findByRole('button', { name: button }));
    expect(called(host, 'cancel_download')).toEqual([{ slug: 'notes', keep }]);
    expect(await within(card).findByRole(after.role, { name: after.name }, { timeout: 3000 })).toBeInTheDocument();
    expect(within(card).queryByRole('alert')).toBeNull();
    expect(within(card).getByRole('status')).toHaveTextContent(said);
  });

  it('says it is reconnecting until progress comes again', async () => {
    const { host, user, card } = setup();
    await startDownload(host, user, card, 'Install');
    act(() => host.emit('download-reconnecting', { slug: 'notes', attempt: 2, tries: 6, seconds: 2 }));
    expect(within(card).getByText('Reconnecting… (try 2 of 6)')).toBeInTheDocument();
    act(() => host.emit('download-reconnecting', { slug: 'other', attempt: 3, tries: 6, seconds: 4 }));
    expect(within(card).getByText('Reconnecting… (try 2 of 6)')).toBeInTheDocument();
    act(() => host.emit('download-progress', { slug: 'notes', pct: 41, downloaded: 41, total: 100 }));
    await waitFor(() => expect(within(card).queryByText(/Reconnecting/)).toBeNull());
  });
});
