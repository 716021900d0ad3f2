import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { installStandinHost, type StandinControl } from '../../test/standinHost';
import { AppCard } from './AppCard';
import { catalogueClient } from './api/client';
import { notes, notesRelease as release, notesPath as path } from './testFixtures';


function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function setup(record?: { version: string; path: string; sha256?: string; fileName?: string }) {
  if (record) localStorage.setItem('cv_installed_notes', JSON.stringify(record));
  const download = deferred<string>();
  const host = installStandinHost(window);
  host.handle('download_and_run', () => download.promise);
  vi.spyOn(catalogueClient, 'fetchLatestRelease').mockResolvedValue(release);
  vi.spyOn(catalogueClient, 'getToken').mockReturnValue('tok');
  render(<AppCard app={notes} index={6} />);
  return { host, download, user: userEvent.setup(), card: screen.getByRole('article', { name: 'notes' }) };
}

const called = (host: StandinControl, cmd: string) => host.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

const stored = () => JSON.parse(localStorage.getItem('cv_installed_notes') ?? 'null') as unknown;

describe('AppCard', () => {
  beforeEach(() => localStorage.clear());

  it('installs with its own progress only, stores the record and then offers Open and Uninstall; focus and status follow', async () => {
    const { host, download, user, card } = setup();
    expect(within(card).getByText('N')).toHaveStyle({ background: '#7c6cff' });
    expect(within(card).getByText('v2.0.0')).toBeInTheDocument();

    await user.click(within(card).getByRole('button', { name: 'Install' }));
    expect(await within(card).findByText('Downloading 0%')).toBeInTheDocument();
    // The button that had the focus is gone: the bar has it now.
    expect(within(card).getByRole('progressbar')).toHaveFocus();
    await waitFor(() => expect(called(host, 'download_and_run')).toHaveLength(1));
    expect(called(host, 'download_and_run')[0]).toEqual({
      slug: 'notes',
      url: release.url,
      token: 'tok',
      sha256: 'ab',
      fileName: 'notes.exe',
    });

    act(() => host.emit('download-progress', { slug: 'other', pct: 90, downloaded: 9, total: 10 }));
    expect(within(card).getByText('Downloading 0%')).toBeInTheDocument();
    act(() => host.emit('download-progress', { slug: 'notes', pct: 42, downloaded: 4, total: 10 }));
    expect(within(card).getByText('Downloading 42%')).toBeInTheDocument();
    expect(within(card).getByRole('progressbar')).toHaveAttribute('aria-valuenow', '42');
    expect(within(card).getByRole('status')).toHaveTextContent('Downloading notes: 40%');

    await act(async () => download.resolve(path));
    expect(stored()).toEqual({ version: '2.0.0', path, name: 'notes', sha256: 'ab', fileName: 'notes.exe' });
    expect(within(card).getByText('installed v2.0.0')).toBeInTheDocument();
    expect(within(card).getByRole('button', { name: 'Open' })).toHaveFocus();
    expect(within(card).getByRole('status')).toHaveTextContent('notes 2.0.0 installed.');
    expect(within(card).getByRole('button', { name: 'Uninstall' })).toBeInTheDocument();
    expect(host.listening()).toEqual([]);
    // Progress, reconnecting and queue places: every subscription ends.
    await waitFor(() => expect(called(host, 'event.unlisten')).toHaveLength(3));
  });

  it('keeps the old record through a failed update and shows the fixed text, not the host\u2019s', async () => {
    const old = { version: '1.0', path: '/apps/notes/old.exe' };
    const { host, download, user, card } = setup(old);
    await user.click(within(card).getByRole('button', { name: 'Update to 2.0.0' }));
    expect(stored()).toEqual(old);
    await waitFor(() => expect(called(host, 'download_and_run')).toHaveLength(1));
    await act(async () => download.reject('sha256 mismatch: expected ab, got cd'));

    expect(within(card).getByRole('alert')).toHaveTextContent('Install failed');
    expect(within(card).getByRole('button', { name: 'Update to 2.0.0' })).toBeInTheDocument();
    expect(stored()).toEqual(old);
    expect(host.listening()).toEqual([]);
  });

  it.each([
    ['the release request fails', () => vi.spyOn(catalogueClient, 'fetchLatestRelease').mockRejectedValue(new Error('App not found')), 'App not found'],
    ['no one is signed in', () => vi.spyOn(catalogueClient, 'getToken').mockReturnValue(null), 'Not signed in'],
    [
      'the release lacks its digest',
      () => vi.spyOn(catalogueClient, 'fetchLatestRelease').mockResolvedValue({ ...release, sha256: '' }),
      'The service sent an incomplete release',
    ],
    [
      'the disk is too full',
      (host: StandinControl) => host.reply('check_disk_space', { size: 150 * 2 ** 20, needed: 100.1 * 2 ** 20, free: 63.9 * 2 ** 20, kept: 0, enough: false }),
      'Not enough disk space: 100 MB needed, 63.9 MB free.',
    ],
    [
      'the disk is too full and a kept download takes room',
      (host: StandinControl) => host.reply('check_disk_space', { size: 2 ** 30, needed: 2 ** 30, free: 2 ** 29, kept: 3 * 2 ** 28, enough: false }),
      'Not enough disk space: 1.00 GB needed, 512 MB free. An unfinished download of notes takes 768 MB.',
    ],
  ])('shows the message when %s', async (_name, arrange, text) => {
    const { host, user, card } = setup();
    arrange(host);
    await user.click(within(card).getByRole('button', { name: 'Install' }));
    expect(await within(card).findByRole('alert')).toHaveTextContent(text);
    expect(called(host, 'download_and_run')).toEqual([]);
  });

  it('installs anyway when the disk space cannot be learned', async () => {
    const { host, download, user, card } = setup();
    host.fail('check_disk_space', 'Could not resolve host: svc');
    await user.click(within(card).getByRole('button', { name: 'Install' }));
    await waitFor(() => expect(called(host, 'download_and_run')).toHaveLength(1));
    expect(called(host, 'check_disk_space')).toEqual([{ slug: 'notes', url: release.url, token: 'tok', sha256: 'ab', fileName: 'notes.exe' }]);
    await act(async () => download.resolve(path));
    expect(await within(card).findByRole('button', { name: 'Open' })).toBeInTheDocument();
  });

  it('installs anyway when the disk check does not answer in time', async () => {
    const { host, download, user, card } = setup();
    host.handle('check_disk_space', () => new Promise(() => undefined));
    await user.click(within(card).getByRole('button', { name: 'Install' }));
    await waitFor(() => expect(called(host, 'download_and_run')).toHaveLength(1), { timeout: 8000 });
    await act(async () => download.resolve(path));
    expect(await within(card).findByRole('button', { name: 'Open' })).toBeInTheDocument();
  }, 15000);

  const withDigest = { version: '2.0.0', path, name: 'notes', sha256: 'ab', fileName: 'notes.exe' };
  it.each([
    ['Verify finds the file intact', withDigest, 'Verify', 'intact', { info: 'The file of notes is intact.', alert: null, button: 'Open' }],
    ['Verify finds it damaged', withDigest, 'Verify', 'damaged', { info: null, alert: 'The file of notes is damaged.', button: 'Repair' }],
    ['Verify finds it gone', withDigest, 'Verify', 'missing', { info: null, alert: 'The file of notes is missing.', button: 'Repair' }],
    ['Open finds it gone', withDigest, 'Open', 'missing', { info: null, alert: 'The file of notes is missing.', button: 'Reinstall' }],
    ['Open fails with the file in place', withDigest, 'Open', 'intact', { info: null, alert: 'Failed to open', button: 'Open' }],
    // A record from before digests were kept: the release gives it.
    ['Verify of an older record', { version: '2.0.0', path }, 'Verify', 'damaged', { info: null, alert: 'The file of notes is damaged.', button: 'Repair' }],
  ])('%s', async (_name, record, action, found, shown) => {
    const { host, download, user, card } = setup(record);
    host.fail('run_file', 'No such file or directory (os error 2)');
    host.reply('verify_app', { state: found, path });
    await user.click(within(card).getByRole('button', { name: action }));
    await waitFor(() => expect(called(host, 'verify_app')).toEqual([{ slug: 'notes', fileName: 'notes.exe', sha256: 'ab' }]));
    const button = await within(card).findByRole('button', { name: shown.button });
    expect(within(card).queryByRole('alert')?.textContent ?? null).toBe(shown.alert);
    expect(card.querySelector('.app-card-info')?.textContent ?? null).toBe(shown.info);
    // The digest learned is kept with the record.
    expect(stored()).toMatchObject({ sha256: 'ab', fileName: 'notes.exe' });
    if (shown.button === 'Open') return;
    // Repair and Reinstall download the release again.
    await user.click(button);
    await act(async () => download.resolve(path));
    expect(await within(card).findByRole('button', { name: 'Open' })).toBeInTheDocument();
    expect(within(card).queryByRole('alert')).toBeNull();
    expect(called(host, 'download_and_run')).toHaveLength(1);
  });

  it('opens the stored file, and says "Not installed" once its record has vanished', async () => {
    const { host, user, card } = setup({ version: '2.0.0', path });
    await user.click(within(card).getByRole('button', { name: 'Open' }));
    await waitFor(() => expect(called(host, 'run_file')).toEqual([{ path }]));
    expect(within(card).queryByRole('alert')).toBeNull();

    localStorage.removeItem('cv_installed_notes');
    await user.click(within(card).getByRole('button', { name: 'Open' }));
    expect(within(card).getByRole('alert')).toHaveTextContent('Not installed');

    host.fail('run_file', 'No such file (os error 2)');
    localStorage.setItem('cv_installed_notes', JSON.stringify({ version: '2.0.0', path }));
    await user.click(within(card).getByRole('button', { name: 'Open' }));
    expect(await within(card).findByText('Failed to open')).toBeInTheDocument();
  });

  it.each([
    [true, path, 'Windows uninstaller opened — follow it to finish removal.'],
    [false, '/apps/notes/NotesSetup.exe', "Removed from Corvane. If it's still in Windows, remove it via Settings → Apps."],
    [false, path, null],
    ['manual_needed', path, "Removed from Corvane. If it's still in Windows, remove it via Settings → Apps."],
  ])('uninstalls after confirmation (uninstaller found: %s, path %s)', async (found, recordPath, info) => {
    const { host, user, card } = setup({ version: '2.0.0', path: recordPath });
    host.reply('uninstall_app', found);
    await user.click(within(card).getByRole('button', { name: 'Uninstall' }));
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(called(host, 'uninstall_app')).toEqual([]);

    await user.click(within(card).getByRole('button', { name: 'Uninstall' }));
    expect(screen.getByRole('dialog', { name: 'Uninstall notes?' })).toHaveTextContent(
      'The app and its files will be removed from this computer.',
    );
    await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Uninstall' }));

    // The focus came back to Uninstall when the dialog closed; that button
    // has gone too, and Install takes the focus.
    expect(await within(card).findByRole('button', { name: 'Install' })).toHaveFocus();
    expect(called(host, 'uninstall_app')).toEqual([{ slug: 'notes', name: 'notes' }]);
    expect(stored()).toBeNull();
    expect(card.querySelector('.app-card-info')?.textContent ?? null).toBe(info);
    expect(within(card).getByRole('status')).toHaveTextContent(info ?? 'notes uninstalled.');
  });

  it('keeps the record when the uninstall fails, and an earlier outcome stays through a reinstall', async () => {
    const { host, download, user, card } = setup({ version: '2.0.0', path: '/apps/notes/setup.exe' });
    const confirmUninstall = async () => {
      await user.click(within(card).getByRole('button', { name: 'Uninstall' }));
      await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Uninstall' }));
    };

    host.fail('uninstall_app', 'Access is denied. (os error 5)');
    await confirmUninstall();
    expect(await within(card).findByRole('alert')).toHaveTextContent('Failed to uninstall');
    expect(stored()).not.toBeNull();

    host.fail('uninstall_app', null);
    await confirmUninstall();
    const info = await within(card).findByText(/Removed from Corvane/);
    expect(within(card).queryByRole('alert')).toBeNull();

    await user.click(within(card).getByRole('button', { name: 'Install' }));
    await act(async () => download.resolve(path));
    expect(await within(card).findByRole('button', { name: 'Open' })).toBeInTheDocument();
    expect(info).toBeInTheDocument();
  });

  it('draws the icon image when there is one and the letter tile when it cannot be loaded', () => {
    installStandinHost(window);
    const { container } = render(<AppCard app={{ ...notes, iconUrl: 'http://svc/notes.png' }} index={0} />);
    const image = container.querySelector('img')!;
    expect(image).toHaveAttribute('src', 'http://svc/notes.png');
    act(() => image.dispatchEvent(new Event('error')));
    // Offline, say: the broken-image sign never shows.
    expect(container.querySelector('img')).toBeNull();
    expect(screen.getByText('N')).toHaveClass('app-icon', 'app-tile');
  });
});
