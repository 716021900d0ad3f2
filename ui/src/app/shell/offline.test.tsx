import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterAll, beforeAll, beforeEach, expect, it } from 'vitest';

import { startService, type DemoService } from '../../../../service/server.mjs';
import { pointPageAt } from '../../test/loopback';
import { installStandinHost, type StandinControl } from '../../test/standinHost';

// The shell without the service: the kept catalogue, My apps from the install
// records (withdrawn apps included), and the way back.
let service: DemoService;
let App: typeof import('../../app/App').App;

beforeAll(async () => {
  service = await startService({ port: 0, testControls: true });
  pointPageAt(service.url);
  ({ App } = await import('../../app/App'));
});
afterAll(() => service.close());

let host: StandinControl;
beforeEach(async () => {
  service.reset();
  host = installStandinHost(window);
  localStorage.setItem('cv_token', service.issueToken());
  localStorage.setItem('cv_user', JSON.stringify({ email: 'demo@corvane.dev' }));
  localStorage.setItem('cv_installed_tempo', JSON.stringify({ version: '0.9.0', path: '/apps/tempo/tempo.sh', name: 'Tempo Timer' }));
  const { loadStoredToken } = await import('../../lib/tokenStore');
  loadStoredToken();
});

const card = (name: string) => screen.getByRole('article', { name });
const go = (name: string) => userEvent.click(screen.getByRole('button', { name }));
const calls = (cmd: string) => host.calls.filter((c) => c.cmd === cmd);

// One launch of the page, read through to its catalogue or its banner.
async function launch(expectText: string) {
  const view = render(<App />);
  await screen.findByText(expectText);
  return view;
}

it('starts offline from the kept catalogue, opens installed apps, and clears the banner when the service answers', async () => {
  // A first launch reads the catalogue and keeps it.
  (await launch('Quill Notes')).unmount();

  service.setOutage({ drop: true });
  await launch('Quill Notes');
  const banner = await screen.findByText(/^Offline since [A-Z][a-z]{2} \d{1,2}, \d{4}, \d{1,2}:\d{2} [AP]M$/);
  expect(banner.closest('[role="status"]')).not.toBeNull();
  expect(screen.getByText(/The Corvane service could not be reached\./)).toBeInTheDocument();
  // Installing waits, and says why.
  const install = within(card('Quill Notes')).getByRole('button', { name: 'Install' });
  expect(install).toHaveAttribute('aria-disabled', 'true');
  expect(install).toHaveAccessibleDescription('Installing needs the Corvane service, which is not answering.');
  await userEvent.click(install);
  expect(calls('download_and_run')).toEqual([]);

  // My apps: the installed app opens from its record.
  await go('My apps');
  await userEvent.click(within(card('Tempo Timer')).getByRole('button', { name: 'Open' }));
  expect(calls('run_file').map((c) => c.args)).toEqual([{ path: '/apps/tempo/tempo.sh' }]);

  // The network returns: the catalogue, the update check and the session are
  // asked again without a restart, and the banner goes.
  const checksBefore = calls('updater.check').length;
  const sessionChecks = () => service.requests.filter((r) => r.path === '/api/auth/me').length;
  const sessionChecksBefore = sessionChecks();
  service.setOutage({});
  act(() => void window.dispatchEvent(new Event('online')));
  await waitFor(() => expect(screen.queryByText(/^Offline since/)).toBeNull());
  await waitFor(() => expect(calls('updater.check').length).toBeGreaterThan(checksBefore));
  await waitFor(() => expect(sessionChecks()).toBeGreaterThan(sessionChecksBefore));
  await go('Discover');
  expect(within(card('Quill Notes')).getByRole('button', { name: 'Install' })).not.toHaveAttribute('aria-disabled');
});

it('gives the focus to the heading when Try again goes with the banner', async () => {
  (await launch('Quill Notes')).unmount();
  service.setOutage({ drop: true });
  await launch('Quill Notes');
  await screen.findByText(/^Offline since/);
  service.setOutage({});
  await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
  await waitFor(() => expect(screen.queryByText(/^Offline since/)).toBeNull());
  expect(screen.getByRole('heading', { name: 'All apps' })).toHaveFocus();
});

it('lists an installed app the catalogue withdrew, with Open and Uninstall, online and offline', async () => {
  (await launch('Tempo Timer')).unmount();
  service.withdrawApp({ slug: 'tempo' });

  for (const outage of [{}, { drop: true }]) {
    service.setOutage(outage);
    const view = await launch('Quill Notes');
    expect(screen.queryByText('Tempo Timer')).toBeNull();
    await go('My apps');
    const tempo = card('Tempo Timer');
    expect(tempo).toHaveTextContent('installed v0.9.0');
    expect(tempo).toHaveTextContent('No longer in the catalogue');
    expect(within(tempo).getByRole('button', { name: 'Open' })).toBeEnabled();
    expect(within(tempo).queryByRole('button', { name: /Install|Update/ })).toBeNull();
    view.unmount();
  }

  // Uninstall needs only the host.
  service.setOutage({ drop: true });
  await launch('Quill Notes');
  await go('My apps');
  await userEvent.click(within(card('Tempo Timer')).getByRole('button', { name: 'Uninstall' }));
  const dialog = await screen.findByRole('dialog');
  await userEvent.click(within(dialog).getByRole('button', { name: 'Uninstall' }));
  await waitFor(() => expect(localStorage.getItem('cv_installed_tempo')).toBeNull());
  expect(calls('uninstall_app').map((c) => c.args)).toEqual([{ slug: 'tempo', name: 'Tempo Timer' }]);
});

it('without any kept catalogue, says so and still lists what is installed', async () => {
  service.setOutage({ drop: true });
  await launch('The catalogue shows once the Corvane service answers.');
  await go('My apps');
  expect(within(card('Tempo Timer')).getByRole('button', { name: 'Open' })).toBeInTheDocument();
  expect(card('Tempo Timer')).not.toHaveTextContent('No longer in the catalogue');
});
