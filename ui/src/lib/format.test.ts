import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { formatActivityTime, formatChangelogDate, formatCredits, formatResetDate } from './format';

describe('formatCredits', () => {
  it.each([
    [1234.56, '1,234.6'],
    [12, '12'],
    [0.05, '0.1'],
    [0.04, '0'],
    [2.45, '2.5'],
    [1234, '1,234'],
    [9876543.21, '9,876,543.2'],
    [123456789.95, '123,456,790'],
    [-0.04, '0'],
    [undefined, '0'],
    [Number.NaN, '0'],
  ])('%s → %s', (amount, text) => {
    expect(formatCredits(amount)).toBe(text);
  });
});

describe('dates', () => {
  const zone = process.env.TZ;
  const setZone = (tz: string | undefined) => {
    if (tz === undefined) delete process.env.TZ;
    else process.env.TZ = tz;
  };
  beforeEach(() => setZone('America/Los_Angeles'));
  afterEach(() => setZone(zone));

  it('writes reset days and activity times in en-US in the computer\u2019s zone', () => {
    // Midnight UTC is still the evening before in Los Angeles.
    expect(formatResetDate('2025-07-01T00:00:00Z')).toBe('June 30');
    expect(formatActivityTime('2025-07-03T21:05:00Z')).toBe('Jul 3, 02:05 PM');
    expect(formatActivityTime('2025-07-03T07:05:00Z')).toBe('Jul 3, 12:05 AM');
    setZone('UTC');
    expect(formatResetDate('2025-07-01T00:00:00Z')).toBe('July 1');
  });

  it('shows a changelog date as the day written, west of UTC too', () => {
    expect(formatChangelogDate('2025-01-05')).toBe('Jan 5, 2025');
    setZone('Pacific/Kiritimati');
    expect(formatChangelogDate('2025-12-31')).toBe('Dec 31, 2025');
  });

  it.each(['', 'soon', '2025-13-01', '5 Jan 2025'])('gives the invalid-date text for %j', (text) => {
    expect(formatChangelogDate(text)).toBe('Invalid Date');
  });
});
