import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, it, vi } from 'vitest';

import type { AppRecord } from '../../lib/types';
import { CataloguePage } from './CataloguePage';

let drawAttempts = 0;

// A card that cannot be drawn for one app.
vi.mock('../catalogue/AppCard', () => ({
  AppCard({ app }: { app: AppRecord }) {
    if (app.slug === 'broken') {
      drawAttempts++;
      throw new Error('drawing failed');
    }
    return <article aria-label={app.name}>{app.name} card</article>;
  },
}));

it('keeps a card that fails to draw to its own place, with Try again, and counts skipped entries', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const apps = ['quill', 'broken', 'tempo'].map((slug, i) => ({ id: i, slug, name: `App ${slug}` }));
  render(<CataloguePage heading="All apps" apps={apps} loading={false} error={null} skipped={2} onRetry={() => {}} emptyText="" />);
  expect(screen.getAllByRole('article').map((a) => a.textContent)).toEqual(['App quill card', 'This app could not be shown.Try again', 'App tempo card']);
  const failed = screen.getByRole('article', { name: 'App broken' });
  expect(screen.getByRole('status')).toHaveTextContent('2 catalogue entries could not be shown.');

  // Try again draws the card afresh (and here it fails again, in place).
  drawAttempts = 0;
  await userEvent.click(within(failed).getByRole('button', { name: 'Try again' }));
  expect(drawAttempts).toBeGreaterThan(0);
  expect(screen.getByRole('article', { name: 'App broken' })).toHaveTextContent('This app could not be shown.');
});

it.each([
  ['a failure', { error: 'Catalogue is down', skipped: 0 }, 'Catalogue is down'],
  ['every entry unreadable', { error: null, skipped: 3 }, '3 catalogue entries could not be shown.'],
])('shows %s as an error with Try again, never as an empty catalogue', async (_name, props, text) => {
  const onRetry = vi.fn();
  render(<CataloguePage heading="All apps" apps={[]} loading={false} onRetry={onRetry} emptyText="No apps published yet." {...props} />);
  expect(screen.getByRole('alert')).toHaveTextContent(text);
  expect(screen.queryByText('No apps published yet.')).toBeNull();
  await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
  expect(onRetry).toHaveBeenCalledTimes(1);
});

it('shows a refusal for want of a session with Sign in again in place of Try again', async () => {
  const onRetry = vi.fn();
  const onSignInAgain = vi.fn();
  render(
    <CataloguePage heading="All apps" apps={[]} loading={false} error="Not signed in" refused skipped={0} onRetry={onRetry} onSignInAgain={onSignInAgain} emptyText="" />,
  );
  expect(screen.getByRole('alert')).toHaveTextContent('Not signed in');
  expect(screen.queryByRole('button', { name: 'Try again' })).toBeNull();
  await userEvent.click(screen.getByRole('button', { name: 'Sign in again' }));
  expect(onSignInAgain).toHaveBeenCalledTimes(1);
  expect(onRetry).not.toHaveBeenCalled();
});
