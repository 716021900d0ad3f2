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
  host.handle('pause_download', () => {
    partial = { pct: 40, downloaded: 40, total: 100 };
    rejectDownload('Download paused');
    return true;
  });
  host.handle('cancel_download', () => {
    partial = null;
    rejectDownload('Download cancelled');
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
    expect(called(host, 'pause_download')).toEqual([{ slug: 'notes' }]);
    expect(called(host, 'cancel_download')).toEqual([]);
    expect(await within(card).findByRole('button', { name: 'Resume 40%' })).toBeInTheDocument();
    expect(within(card).queryByRole('alert')).toBeNull();
    expect(within(card).getByRole('status')).toHaveTextContent('notes paused at 40%.');

    // Cancel on the paused card drops the kept bytes.
    await user.click(within(card).getByRole('button', { name: 'Cancel download' }));
    expect(called(host, 'cancel_download')).toEqual([{ slug: 'notes' }]);
    expect(await within(card).findByRole('button', { name: 'Install' })).toBeInTheDocument();
  });

  it('cancels a running download back to Install, and a network failure leaves Resume beside the error', async () => {
    const { host, user, card } = setup();
    await startDownload(host, user, card, 'Install');
    await user.click(within(card).getByRole('button', { name: 'Cancel' }));
    expect(called(host, 'cancel_download')).toEqual([{ slug: 'notes' }]);
    expect(called(host, 'pause_download')).toEqual([]);
    expect(await within(card).findByRole('button', { name: 'Install' })).toBeInTheDocument();
    expect(within(card).queryByRole('alert')).toBeNull();

    // A download that fails on its own keeps what it had: the card offers to resume it.
    host.handle('partial_download', () => ({ pct: 63, downloaded: 63, total: 100 }));
    host.handle('download_and_run', () => Promise.reject('Connection reset by peer'));
    await user.click(within(card).getByRole('button', { name: 'Install' }));
    expect(await within(card).findByRole('alert')).toHaveTextContent('Install failed');
    expect(await within(card).findByRole('button', { name: 'Resume 63%' })).toBeInTheDocument();
  });

  it('says it is reconnecting until progress comes again', async () => {
    const { host, user, card } = setup();
    await startDownload(host, user, card, 'Install');
    act(() => host.emit('download-reconnecting', { slug: 'notes', attempt: 2, tries: 6, seconds: 2 }));
    expect(within(card).getByText('Reconnecting… (try 2 of 6)')).toBeInTheDocument();
    expect(within(card).getByRole('status')).toHaveTextContent('notes: Reconnecting… (try 2 of 6)');
    act(() => host.emit('download-reconnecting', { slug: 'other', attempt: 3, tries: 6, seconds: 4 }));
    expect(within(card).getByText('Reconnecting… (try 2 of 6)')).toBeInTheDocument();
    act(() => host.emit('download-progress', { slug: 'notes', pct: 41, downloaded: 41, total: 100 }));
    await waitFor(() => expect(within(card).queryByText(/Reconnecting/)).toBeNull());
  });

  it('keeps Pause and Cancel, and the focus, until the download has ended', async () => {
    const { host, user, card } = setup();
    host.handle('pause_download', () => true);
    await startDownload(host, user, card, 'Install');
    const pause = within(card).getByRole('button', { name: 'Pause' });
    await user.click(pause);
    expect(pause).toHaveFocus();
    expect(pause).toHaveAttribute('aria-disabled', 'true');
    expect(within(card).getByRole('button', { name: 'Cancel' })).toHaveAttribute('aria-disabled', 'true');
    // A second press asks nothing more.
    await user.click(pause);
    expect(called(host, 'pause_download')).toEqual([{ slug: 'notes' }]);
  });

  it('shows a failure that comes after Pause was pressed as the failure, not as a pause', async () => {
    const { host, user, card } = setup();
    let fail: (text: string) => void = () => undefined;
    host.handle('download_and_run', () => new Promise((_resolve, reject) => (fail = reject)));
    // The transfer had already finished: nothing was left to stop.
    host.handle('pause_download', () => true);
    await startDownload(host, user, card, 'Install');
    await user.click(within(card).getByRole('button', { name: 'Pause' }));
    await act(async () => fail('Failed to start the app (os error 8)'));
    expect(await within(card).findByRole('alert')).toHaveTextContent('Install failed');
    expect(within(card).queryByRole('button', { name: /Resume/ })).toBeNull();
    expect(within(card).getByRole('status')).not.toHaveTextContent(/paused/);
  });

  it('waits in the queue with Cancel, then shows bytes, speed and time left', async () => {
    const MB = 1024 * 1024;
    const { host, user, card } = setup();
    await user.click(within(card).getByRole('button', { name: 'Install' }));
    await waitFor(() => expect(called(host, 'download_and_run')).toHaveLength(1));
    act(() => host.emit('download-queued', { slug: 'notes', position: 1 }));
    expect(within(card).getByText('Queued, starts next')).toBeInTheDocument();
    expect(within(card).getByRole('status')).toHaveTextContent('notes: Queued, starts next');
    expect(within(card).queryByRole('button', { name: 'Pause' })).toBeNull();
    expect(within(card).getByRole('button', { name: 'Cancel' })).toBeInTheDocument();

    // 2 MB a second for a few seconds, on a clock the test moves.
    let now = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => now);
    for (let second = 0; second <= 4; second++) {
      now = second * 1000;
      act(() => host.emit('download-progress', { slug: 'notes', pct: second * 2, downloaded: second * 2 * MB, total: 100 * MB }));
      await waitFor(() => expect(within(card).getByText(`Downloading ${second * 2}%`)).toBeInTheDocument());
    }
    expect(within(card).getByText('8.00 MB of 100 MB · 2.0 MB/s')).toBeInTheDocument();
    expect(within(card).getByText('About 45 seconds left')).toBeInTheDocument();
    expect(within(card).getByRole('button', { name: 'Pause' })).toBeInTheDocument();
  });
});
