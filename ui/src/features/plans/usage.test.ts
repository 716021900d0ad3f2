import { describe, expect, it } from 'vitest';

import type { AiUsage } from '../../lib/types';
import { allowanceShare, readUsage } from './usage';

describe('allowanceShare', () => {
  it.each([
    [0, 0, 0],
    [50, 0, 0],
    [2.5, 100, 3],
    [1, 200, 1], // 0.5 % rounds upwards
    [250, 100, 100],
    [37.4, 100, 37],
    [-5, 100, 0],
  ])('%s left of %s → %i %%', (remaining, allowance, share) => {
    expect(allowanceShare(remaining, allowance)).toBe(share);
  });
});

describe('readUsage', () => {
  it('reads missing numbers, thisMonth and recent as zero and empty', () => {
    const partial = { totalRemainingCredits: 5, thisMonth: null, recent: 'none' } as unknown as AiUsage;
    expect(readUsage(partial)).toEqual({
      totalRemainingCredits: 5,
      monthlyAllowanceCredits: 0,
      allowanceRemainingCredits: 0,
      resetsAt: null,
      walletCredits: 0,
      usedCredits: 0,
      requests: 0,
      recent: [],
    });
    expect(readUsage(null).recent).toEqual([]);
  });
});
