import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it } from 'vitest';

import { json, stubFetch } from '../../test/fetchStub';
import { installStandinHost } from '../../test/standinHost';
import { UpdateBanner, UpdateRequiredOverlay, useUpdateOffer } from './index';
import { forgetKeptUpdateForTests } from './updateOffer';

// The shell's use of the prompts, reduced to what they need.
function Shell() {
  const { offer, install } = useUpdateOffer();
  if (!offer) return <p>No update</p>;
  return offer.mandatory ? (
    <UpdateRequiredOverlay offer={offer} onInstall={install} />
  ) : (
    <UpdateBanner offer={offer} onInstall={install} />
  );
}

function setup(minimumVersion: string | null) {
  let fail: (text: string) => void = () => {};
  const host = installStandinHost(window, {
    replies: { 'updater.check': { handle: 1, currentVersion: '0.4.0', version: '0.5.0', date: null, body: null, rawJson: {} } },
  });
  host.handle(
    'updater.download_and_install',
    () =>
      new Promise((_resolve, reject) => {
        fail = reject;
      }),
  );
  stubFetch({ '/launcher/latest.json': () => json(minimumVersion === null ? {} : { minimumVersion }) });
  render(<Shell />);
  return { host, fail: (text: string) => fail(text) };
}

afterEach(() => forgetKeptUpdateForTests());

describe('update prompts', () => {
  it('shows the banner for an optional update, installs once, and is usable again after a failure', async () => {
    const user = userEvent.setup();
    const { host, fail } = setup('0.4.0');
    expect(await screen.findByText('Corvane 0.5.0 is available.')).toBeInTheDocument();
    // The status region speaks the message alone, not the button's label.
    expect(screen.getByRole('status')).toHaveTextContent(/^Corvane 0\.5\.0 is available\.$/);

    const button = screen.getByRole('button', { name: 'Install & restart' });
    await user.click(button);
    expect(button).toHaveTextContent('Updating…');
    expect(button).toHaveAttribute('aria-disabled', 'true');
    expect(button).toHaveFocus();
    await user.click(button);
    await waitFor(() => expect(host.calls.map((c) => c.cmd)).toContain('updater.download_and_install'));
    const installs = host.calls.filter((c) => c.cmd === 'updater.download_and_install');
    expect(installs).toEqual([{ cmd: 'updater.download_and_install', args: { handle: 1 } }]);

    fail('download failed');
    await waitFor(() => expect(button).toHaveTextContent('Install & restart'));
    expect(button).not.toHaveAttribute('aria-disabled');
    expect(button).toHaveFocus();
    expect(screen.getByText('download failed')).toBeInTheDocument();
    expect(screen.getByRole('status')).toHaveTextContent(/^Corvane 0\.5\.0 is available\.download failed$/);
  });

  it('covers the window for a required update and keeps it up after a failure, with the host\'s text until the next try', async () => {
    const user = userEvent.setup();
    const { fail } = setup('0.4.1');
    const dialog = await screen.findByRole('alertdialog', { name: 'Update required' });
    expect(dialog).toHaveTextContent(
      'Corvane 0.5.0 is required to continue. The launcher will close, update, and reopen automatically.',
    );
    expect(screen.queryByText(/is available/)).toBeNull();

    await user.click(screen.getByRole('button', { name: 'Update now' }));
    expect(screen.getByRole('button', { name: 'Updating…' })).toHaveAttribute('aria-disabled', 'true');
    fail('no space');
    expect(await screen.findByRole('button', { name: 'Update now' })).not.toHaveAttribute('aria-disabled');
    expect(screen.getByRole('alertdialog')).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent('no space');
    expect(screen.getByRole('button', { name: 'Update now' })).toHaveFocus();

    await user.click(screen.getByRole('button', { name: 'Update now' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
