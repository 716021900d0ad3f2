import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';

import type { DownloadState } from './api/downloads';
import { installStandinHost, type StandinControl } from '../../test/standinHost';
import { AppCard } from './AppCard';
import { notes, notesPath as path } from './testFixtures';

// The page was reloaded (or the launcher started again) while the host
// downloaded version 2.0.0 of notes: the mark the install left behind is all
// the new page has. It asks download_state once and follows the events.

const MARK = JSON.stringify({ version: '2.0.0', sha256: 'ab', fileName: 'notes.exe' });

function reloadedPage(state: DownloadState | null, mark = MARK) {
  localStorage.setItem('cv_installing_notes', mark);
  const host = installStandinHost(window);
  host.reply('download_state', state);
  render(<AppCard app={notes} index={0} />);
  return { host, card: screen.getByRole('article', { name: 'notes' }) };
}

const stored = () => JSON.parse(localStorage.getItem('cv_installed_notes') ?? 'null') as unknown;
const called = (host: StandinControl, cmd: string) => host.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
// Lets the card subscribe and read the state before the host speaks.
const followed = (host: StandinControl) => waitFor(() => expect(called(host, 'download_state')).toHaveLength(1));

describe('a download an earlier page started', () => {
  beforeEach(() => localStorage.clear());

  it('is followed through its events, announced, and recorded with the version and digest it installed', async () => {
    const { host, card } = reloadedPage({ state: 'queued', position: 2 });
    expect(await within(card).findByText('Queued, 1 download ahead')).toBeInTheDocument();
    expect(within(card).getByRole('status')).toHaveTextContent('notes: Queued, 1 download ahead');
    expect(within(card).getByRole('button', { name: 'Cancel' })).toBeInTheDocument();
    act(() => host.emit('download-progress', { slug: 'notes', pct: 40, downloaded: 40 * 1024 * 1024, total: 100 * 1024 * 1024 }));
    expect(await within(card).findByText('Downloading 40%')).toBeInTheDocument();
    expect(within(card).getByText('40.0 MB of 100 MB')).toBeInTheDocument();
    expect(within(card).getByRole('status')).toHaveTextContent('Downloading notes: 40%');

    act(() => host.emit('download-ended', { slug: 'notes', outcome: 'done', path }));
    expect(await within(card).findByRole('button', { name: 'Open' })).toBeInTheDocument();
    expect(within(card).getByText('installed v2.0.0')).toBeInTheDocument();
    expect(within(card).getByRole('status')).toHaveTextContent('notes 2.0.0 installed.');
    expect(stored()).toEqual({ version: '2.0.0', path, name: 'notes', sha256: 'ab', fileName: 'notes.exe' });
    expect(localStorage.getItem('cv_installing_notes')).toBeNull();
    // Read once: the events did the rest.
    expect(called(host, 'download_state')).toHaveLength(1);
    await waitFor(() => expect(host.listening()).toEqual([]));
  });

  it.each([
    ['failed there', { state: 'failed', error: 'Checksum mismatch' } as const, { alert: 'Install failed', status: '' }],
    ['was paused there (an older host)', { state: 'failed', error: 'Download paused' } as const, { alert: null, status: 'notes paused.' }],
    ['was cancelled there', { state: 'cancelled' } as const, { alert: null, status: 'notes download cancelled.' }],
  ])('that %s leaves the app not installed, says so and drops the mark', async (_, state, said) => {
    const { card } = reloadedPage(state);
    await waitFor(() => expect(localStorage.getItem('cv_installing_notes')).toBeNull());
    expect(within(card).getByRole('button', { name: 'Install' })).toBeInTheDocument();
    expect(within(card).getByRole('status')).toHaveTextContent(said.status);
    expect(within(card).queryByRole('alert')?.textContent ?? null).toBe(said.alert);
    expect(stored()).toBeNull();
  });

  it.each([
    ['a file in place with the digest is taken as installed', MARK, 'intact', 'Open'],
    ['a damaged file is not', MARK, 'damaged', 'Install'],
    ['an older mark (the version alone) cannot be checked', '2.0.0', 'intact', 'Install'],
  ])('unknown to a host started since: %s', async (_, mark, found, button) => {
    localStorage.setItem('cv_installing_notes', mark);
    const host = installStandinHost(window);
    host.handle('verify_app', (args) => ({ state: found, path: `/data/com.corvane.app/apps/${String(args.slug)}/${String(args.fileName)}` }));
    render(<AppCard app={notes} index={0} />);
    const card = screen.getByRole('article', { name: 'notes' });
    expect(await within(card).findByRole('button', { name: button })).toBeInTheDocument();
    await waitFor(() => expect(localStorage.getItem('cv_installing_notes')).toBeNull());
    expect(called(host, 'verify_app')).toEqual(mark === MARK ? [{ slug: 'notes', fileName: 'notes.exe', sha256: 'ab' }] : []);
    expect(stored()).toEqual(button === 'Open' ? { version: '2.0.0', path, name: 'notes', sha256: 'ab', fileName: 'notes.exe' } : null);
  });

  it.each([
    { button: 'Pause', command: 'pause_download', after: 'Resume 30%', said: 'notes paused at 30%.' },
    { button: 'Cancel', command: 'cancel_download', after: 'Install', said: 'notes download cancelled.' },
  ])('$button reaches it, and its end is taken from the outcome', async ({ button, command, after, said }) => {
    const { host, card } = reloadedPage({ state: 'running', pct: 30, downloaded: 30, total: 100 });
    let partial: unknown = null;
    host.handle('partial_download', () => partial);
    const pause = command === 'pause_download';
    host.handle(command, () => {
      partial = pause ? { pct: 30, downloaded: 30, total: 100 } : null;
      host.emit('download-ended', { slug: 'notes', outcome: pause ? 'paused' : 'cancelled' });
      return true;
    });
    await followed(host);
    await userEvent.setup().click(await within(card).findByRole('button', { name: button }));
    expect(called(host, command)).toEqual([{ slug: 'notes' }]);
    expect(await within(card).findByRole('button', { name: after })).toBeInTheDocument();
    expect(within(card).queryByRole('alert')).toBeNull();
    expect(within(card).getByRole('status')).toHaveTextContent(said);
  });
});
