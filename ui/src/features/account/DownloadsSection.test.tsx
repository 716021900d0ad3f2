import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installStandinHost, type StandinControl } from '../../test/standinHost';
import { DOWNLOAD_LIMIT_KEY, readLimitInput, storedDownloadLimit } from './downloadLimit';
import { DownloadsSection } from './DownloadsSection';
import { useDownloadLimit } from './useDownloadLimit';

describe('the typed limit', () => {
  it.each([
    ['2.5', 2_621_440],
    [' 1 ', 1_048_576],
    ['.5', 524_288],
    ['0.001', 1049],
    ['1000000', 1_048_576_000_000],
  ])('reads %j MB/s as %d bytes per second', (typed, bytes) => {
    expect(readLimitInput(typed)).toEqual({ bytesPerSecond: bytes });
  });

  it.each([
    ['', 'Enter a speed in MB/s, such as 2.5.'],
    ['2,5', 'Enter the speed as a number in MB/s, such as 2.5.'],
    ['-1', 'Enter the speed as a number in MB/s, such as 2.5.'],
    ['1e3', 'Enter the speed as a number in MB/s, such as 2.5.'],
    ['fast', 'Enter the speed as a number in MB/s, such as 2.5.'],
    ['0', 'Enter a speed above 0 MB/s.'],
    ['0.0000001', 'Enter a speed above 0 MB/s.'],
    ['1000000.5', 'Enter a speed of at most 1,000,000 MB/s.'],
  ])('refuses %j', (typed, problem) => {
    expect(readLimitInput(typed)).toEqual({ problem });
  });

  it.each([
    [null, null],
    ['2621440', 2_621_440],
    ['0', null],
    ['-5', null],
    ['1.5', null],
    ['2.5 MB/s', null],
    ['99999999999999999', null],
  ])('reads the kept %j as %j', (kept, limit) => {
    if (kept !== null) localStorage.setItem(DOWNLOAD_LIMIT_KEY, kept);
    expect(storedDownloadLimit()).toBe(limit);
  });
});

function Harness() {
  return <DownloadsSection setting={useDownloadLimit()} />;
}

describe('the downloads setting', () => {
  let host: StandinControl;
  beforeEach(() => {
    host = installStandinHost(window);
  });
  afterEach(() => vi.restoreAllMocks());

  const sent = () => host.calls.filter((c) => c.cmd === 'set_download_limit').map((c) => c.args.bytesPerSecond);
  const field = () => screen.getByRole('textbox', { name: 'Speed limit in MB/s' });
  const save = () => userEvent.click(screen.getByRole('button', { name: 'Save' }));

  it.each([
    [null, 0, 'No limit', ''],
    ['5242880', 5_242_880, 'Limit to', '5'],
  ])('sends the kept limit %j when drawn, and shows it', async (kept, bytes, checked, typed) => {
    if (kept !== null) localStorage.setItem(DOWNLOAD_LIMIT_KEY, kept);
    render(<Harness />);
    await waitFor(() => expect(sent()).toEqual([bytes]));
    expect(screen.getByRole('radio', { name: checked })).toBeChecked();
    expect(field()).toHaveValue(typed);
  });

  it('keeps and sends a typed limit at once, refuses a wrong one, and turns the limit off', async () => {
    render(<Harness />);
    await waitFor(() => expect(sent()).toEqual([0]));
    const user = userEvent.setup();

    // Typing chooses "Limit to"; a wrong value is refused in the field's error style.
    await user.type(field(), '2,5');
    expect(screen.getByRole('radio', { name: 'Limit to' })).toBeChecked();
    await save();
    expect(screen.getByRole('alert')).toHaveTextContent('Enter the speed as a number in MB/s, such as 2.5.');
    expect(field()).toHaveAttribute('aria-invalid', 'true');
    expect(field()).toHaveAccessibleDescription('Enter the speed as a number in MB/s, such as 2.5.');
    expect(field()).toHaveFocus();
    expect(localStorage.getItem(DOWNLOAD_LIMIT_KEY)).toBeNull();
    expect(sent()).toEqual([0]);

    await user.clear(field());
    await user.type(field(), '2.5{Enter}');
    await waitFor(() => expect(sent()).toEqual([0, 2_621_440]));
    expect(localStorage.getItem(DOWNLOAD_LIMIT_KEY)).toBe('2621440');
    expect(screen.getByRole('status')).toHaveTextContent('Saved. Downloads are limited to 2.5 MB/s.');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(field()).not.toHaveAttribute('aria-invalid');

    await user.click(screen.getByRole('radio', { name: 'No limit' }));
    await save();
    await waitFor(() => expect(sent()).toEqual([0, 2_621_440, 0]));
    expect(localStorage.getItem(DOWNLOAD_LIMIT_KEY)).toBeNull();
    expect(screen.getByRole('status')).toHaveTextContent('Saved. Downloads run at full speed.');
  });

  it('says when the launcher did not take the limit, keeps it, and tries again', async () => {
    localStorage.setItem(DOWNLOAD_LIMIT_KEY, '1048576');
    host.fail('set_download_limit', 'Command set_download_limit not found');
    render(<Harness />);
    const unapplied = 'Your setting is saved, but Corvane could not apply it to downloads.';
    expect(await screen.findByRole('alert')).toHaveTextContent(unapplied);

    const user = userEvent.setup();
    await user.clear(field());
    await user.type(field(), '3{Enter}');
    await waitFor(() => expect(sent()).toEqual([1_048_576, 3_145_728]));
    expect(localStorage.getItem(DOWNLOAD_LIMIT_KEY)).toBe('3145728');
    expect(screen.getByRole('alert')).toHaveTextContent(unapplied);
    expect(screen.getByRole('status')).toHaveTextContent(/^$/);

    host.fail('set_download_limit', null);
    await user.click(screen.getByRole('button', { name: 'Try again' }));
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
    expect(sent().at(-1)).toBe(3_145_728);
  });

  it('changes nothing when the setting cannot be kept', async () => {
    render(<Harness />);
    await waitFor(() => expect(sent()).toEqual([0]));
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    await userEvent.type(field(), '4{Enter}');
    expect(await screen.findByRole('alert')).toHaveTextContent('Corvane could not keep the setting on this computer.');
    expect(sent()).toEqual([0]);
    await act(async () => {});
  });
});
