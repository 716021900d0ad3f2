import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';

import { json, stubFetch } from '../../test/fetchStub';
import { installStandinHost } from '../../test/standinHost';
import { WhatsNewDialog } from './WhatsNewDialog';

const entries = [
  { version: '0.4.0', date: '2025-01-05', changes: ['Faster installs', 'Plans page'] },
  { version: 'v0.4.0', date: '2024-12-01', changes: ['Written with a v'] },
  { version: '0.3.0', date: 'someday', changes: [] },
];

function open(answer: () => Response | Promise<Response>, version: string | null = '0.4.0') {
  installStandinHost(window, { version });
  stubFetch({ '/launcher/changelog.json': answer });
  const onClose = vi.fn();
  render(<WhatsNewDialog onClose={onClose} />);
  return onClose;
}

const failure = "Couldn't load the changelog — check your connection.";

describe('WhatsNewDialog', () => {
  it('lists the entries in order with the Current badge only on the exact running version', async () => {
    open(() => json(entries));
    expect(screen.getByText('Loading…')).toBeInTheDocument();
    const items = await screen.findAllByRole('listitem');
    const versions = items.filter((item) => item.classList.contains('timeline-entry'));
    expect(versions.map((item) => within(item).getByText(/^v/).textContent)).toEqual(['v0.4.0', 'vv0.4.0', 'v0.3.0']);
    expect(await within(versions[0]!).findByText('Current')).toBeInTheDocument();
    expect(within(versions[1]!).queryByText('Current')).toBeNull();
    expect(within(versions[0]!).getByText('Jan 5, 2025')).toBeInTheDocument();
    expect(within(versions[0]!).getByText('Plans page')).toBeInTheDocument();
    expect(within(versions[2]!).getByText('Invalid Date')).toBeInTheDocument();
  });

  it('shows no badge when the running version cannot be had', async () => {
    open(() => json(entries), null);
    expect(await screen.findByText('Faster installs')).toBeInTheDocument();
    expect(screen.queryByText('Current')).toBeNull();
  });

  it('shows an empty body for an empty changelog', async () => {
    open(() => json([]));
    expect(await screen.findByRole('list')).toBeEmptyDOMElement();
    expect(screen.queryByText('Loading…')).toBeNull();
    expect(screen.queryByText(failure)).toBeNull();
  });

  it.each([
    ['no network', () => Promise.reject(new TypeError('Load failed'))],
    ['a body that is not JSON', () => json('<h1>502</h1>', 502)],
    ['an error object', () => json({ error: 'Not found' }, 404)],
    ['an entry without changes', () => json([{ version: '0.4.0', date: '2025-01-05' }])],
  ])('shows the failure text for %s', async (_name, answer) => {
    open(answer);
    expect(await screen.findByText(failure)).toBeInTheDocument();
  });

  it('closes from the × button and the backdrop, not from inside the card', async () => {
    const user = userEvent.setup();
    const onClose = open(() => json(entries));
    const card = screen.getByRole('dialog', { name: "What's new" });
    await user.click(card);
    expect(onClose).not.toHaveBeenCalled();
    await user.click(screen.getByRole('button', { name: 'Close' }));
    await user.click(card.parentElement!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
