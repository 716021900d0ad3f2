import { render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import type { AiUsage } from '../../lib/types';
import { AiUsageView } from './AiUsageView';

const usage: AiUsage = {
  totalRemainingCredits: 1234.56,
  monthlyAllowanceCredits: 1000,
  allowanceRemainingCredits: 25,
  resetsAt: '2025-08-01T00:00:00Z',
  walletCredits: 234.56,
  thisMonth: { usedCredits: 1234, requests: 1234 },
  recent: [
    { model: 'claude-sonnet-4-with-a-very-long-model-name', credits: 12.25, at: '2025-07-03T21:05:00Z' },
    { model: 'gpt-4o-mini', credits: 0.05, at: '2025-07-02T16:30:00Z' },
  ],
};

const zone = process.env.TZ;
beforeEach(() => {
  process.env.TZ = 'America/Los_Angeles';
});
afterEach(() => {
  if (zone === undefined) delete process.env.TZ;
  else process.env.TZ = zone;
});

describe('AiUsageView', () => {
  it('shows the balance, allowance, top-up, tiles and recent charges in en-US', async () => {
    render(<AiUsageView load={() => Promise.resolve(usage)} />);
    expect(screen.getByText('Loading…')).toBeInTheDocument();
    const balance = await screen.findByRole('region', { name: 'AI credits' });
    expect(balance).toHaveTextContent('AI credits available1,234.6 credits');
    expect(balance).toHaveTextContent('25 / 1,000 left');
    expect(within(balance).getByRole('progressbar')).toHaveAttribute('aria-valuenow', '3');
    // Midnight UTC on Aug 1 is still July 31 in Los Angeles.
    expect(balance).toHaveTextContent('Resets on July 31');
    expect(balance).toHaveTextContent('+ 234.6 top-up credits (never expire)');

    expect(screen.getByText('Used this month').nextSibling).toHaveTextContent('1,234 credits');
    expect(screen.getByText('Requests this month').nextSibling).toHaveTextContent(/^1234$/);

    const rows = within(screen.getByRole('region', { name: 'Recent activity' })).getAllByRole('listitem');
    expect(rows.map((row) => row.textContent)).toEqual([
      'claude-sonnet-4-with-a-very-long-model-name12.3 cr · Jul 3, 02:05 PM',
      'gpt-4o-mini0.1 cr · Jul 2, 09:30 AM',
    ]);
  });

  it('draws an empty bar, no top-up line and the empty text for a bare account', async () => {
    const bare: AiUsage = { ...usage, monthlyAllowanceCredits: 0, allowanceRemainingCredits: 0, walletCredits: 0, recent: [] };
    render(<AiUsageView load={() => Promise.resolve(bare)} />);
    const balance = await screen.findByRole('region', { name: 'AI credits' });
    expect(balance).toHaveTextContent('0 / 0 left');
    expect(within(balance).getByRole('progressbar')).toHaveAttribute('aria-valuenow', '0');
    expect(screen.queryByText(/top-up/)).toBeNull();
    expect(screen.getByText('No AI usage yet this month.')).toBeInTheDocument();
    expect(screen.queryByText('Recent activity')).toBeNull();
  });

  it('survives a successful answer without any figures', async () => {
    render(<AiUsageView load={() => Promise.resolve({} as AiUsage)} />);
    expect(await screen.findByText('No AI usage yet this month.')).toBeInTheDocument();
    expect(screen.getByRole('region', { name: 'AI credits' })).toHaveTextContent('0 credits');
    expect(screen.queryByText(/Resets on/)).toBeNull();
  });

  it.each([
    ['the service\u2019s message', new Error('Session expired'), 'Session expired'],
    ['the fallback for a failure without one', 'boom', 'Failed to load'],
  ])('shows %s alone after a failure', async (_name, failure, text) => {
    render(<AiUsageView load={() => Promise.reject(failure)} />);
    expect(await screen.findByRole('alert')).toHaveTextContent(text);
    expect(screen.queryByText('AI credits available')).toBeNull();
  });
});
