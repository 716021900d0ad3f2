import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterAll, beforeAll, beforeEach, expect, it, vi } from 'vitest';

import { startService, type DemoService } from '../../../../service/server.mjs';
import type { AppRecord } from '../../lib/types';
import { pointPageAt } from '../../test/loopback';
import { installStandinHost } from '../../test/standinHost';

// A card with state of its own, to see which cards survive a page switch.
vi.mock('../../features/catalogue/AppCard', () => ({
  AppCard({ app, index }: { app: AppRecord; index: number }) {
    const [clicks, setClicks] = useState(0);
    return (
      <button type="button" data-testid="card" onClick={() => setClicks(clicks + 1)}>
        {`${app.slug}#${index}:${clicks}`}
      </button>
    );
  },
}));

let service: DemoService;
let App: typeof import('../../app/App').App;

beforeAll(async () => {
  service = await startService({ port: 0 });
  pointPageAt(service.url);
  ({ App } = await import('../../app/App'));
});
afterAll(() => service.close());

beforeEach(() => {
  installStandinHost(window);
  localStorage.setItem('cv_token', service.issueToken());
});

const cards = () => screen.queryAllByTestId('card').map((c) => c.textContent);
const go = (name: string) => userEvent.click(screen.getByRole('button', { name }));

it('keeps a card that is on both catalogue pages, and reads install records when the shell is drawn', async () => {
  localStorage.setItem('cv_installed_tempo', JSON.stringify({ version: '0.9.0', path: '/a/tempo.sh' }));
  localStorage.setItem('cv_installed_orbit', 'not json');
  const { loadStoredToken } = await import('../../lib/tokenStore');
  loadStoredToken();
  render(<App />);
  await waitFor(() => expect(cards()).toHaveLength(6));
  expect(cards()[2]).toBe('tempo#2:0');

  await userEvent.click(screen.getByText('tempo#2:0'));
  await go('My apps');
  // Same card, same state, new position in the shorter list.
  expect(cards()).toEqual(['tempo#0:1']);

  // A record written while the page shows is seen at the next drawing only.
  localStorage.setItem('cv_installed_quill', JSON.stringify({ version: '1.4.2', path: '/a/quill.sh' }));
  expect(cards()).toEqual(['tempo#0:1']);
  await go('Discover');
  await go('My apps');
  expect(cards()).toEqual(['quill#0:0', 'tempo#1:1']);

  // The Plans page removes the cards; coming back creates them anew.
  await go('Plans');
  await go('My apps');
  expect(cards()).toEqual(['quill#0:0', 'tempo#1:0']);
  await act(async () => {});
});

it.each([
  ['Plans', async () => {}],
  [
    'Account',
    async () => {
      for (const label of ['Current password', 'New password', 'Confirm new password']) {
        await userEvent.type(screen.getByLabelText(label), 'a long password');
      }
      await userEvent.click(screen.getByRole('button', { name: 'Change password' }));
    },
  ],
])('the %s page, refused for want of a session, offers to sign in again, which ends it', async (page, submit) => {
  const { loadStoredToken } = await import('../../lib/tokenStore');
  loadStoredToken();
  render(<App />);
  await waitFor(() => expect(cards().length).toBeGreaterThan(0));
  // The service forgets every session it issued: the token held is now refused.
  service.reset();
  await go(page);
  await submit();
  expect(await screen.findByRole('alert')).toHaveTextContent('Not signed in');
  await userEvent.click(screen.getByRole('button', { name: 'Sign in again' }));
  expect(await screen.findByText('Your session has ended. Sign in again.')).toBeInTheDocument();
  expect(localStorage.getItem('cv_token')).toBeNull();
});

// The whole signed-in window against the demo service, whose catalogue read
// is refused for want of a session: with or without a catalogue kept from
// before, the page says so and offers "Sign in again", which ends the
// session the way the Plans and Account pages do (not "Try again", which
// would be refused again, nor the outage banner: the service did answer).
it.each([
  ['no catalogue kept', null],
  ['a catalogue kept', { readAt: '2026-01-02T03:04:05.000Z', apps: [{ id: 1, slug: 'quill', name: 'Quill Notes' }], retired: [] }],
])('a catalogue refused with "Not signed in" offers Sign in again (%s)', async (_name, kept) => {
  service.setAppsMode({ mode: 'fail', status: 401, error: 'Not signed in' });
  try {
    if (kept) localStorage.setItem('cv_catalogue', JSON.stringify(kept));
    const { loadStoredToken } = await import('../../lib/tokenStore');
    loadStoredToken();
    render(<App />);
    expect(await screen.findByRole('alert')).toHaveTextContent('Not signed in');
    expect(screen.queryByRole('button', { name: 'Try again' })).toBeNull();
    expect(screen.queryByText(/has not answered since/)).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Sign in again' }));
    expect(await screen.findByText('Your session has ended. Sign in again.')).toBeInTheDocument();
    expect(localStorage.getItem('cv_token')).toBeNull();
  } finally {
    service.setAppsMode({});
  }
});
