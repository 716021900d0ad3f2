import { render, screen } from '@testing-library/react';
import { expect, it, vi } from 'vitest';

import type { AppRecord } from '../../lib/types';
import { CataloguePage } from './CataloguePage';

// A card that cannot be drawn for one app.
vi.mock('../catalogue/AppCard', () => ({
  AppCard({ app }: { app: AppRecord }) {
    if (app.slug === 'broken') throw new Error('drawing failed');
    return <article aria-label={app.name}>{app.name} card</article>;
  },
}));

it('keeps a card that fails to draw to its own place, and counts skipped entries', () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const apps = ['quill', 'broken', 'tempo'].map((slug, i) => ({ id: i, slug, name: `App ${slug}` }));
  render(<CataloguePage heading="All apps" apps={apps} loading={false} error={null} skipped={2} onRetry={() => {}} emptyText="" />);
  expect(screen.getAllByRole('article').map((a) => a.textContent)).toEqual(['App quill card', 'This app could not be shown.', 'App tempo card']);
  expect(screen.getByRole('article', { name: 'App broken' })).toBeInTheDocument();
  expect(screen.getByText('2 catalogue entries could not be shown.')).toBeInTheDocument();
});
