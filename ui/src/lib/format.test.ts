import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { formatActivityTime, formatBytes, formatChangelogDate, formatCredits, formatResetDate, formatSpeed, formatTimeLeft } from './format';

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

describe('sizes, speeds and time left as Windows users read them', () => {
  it.each([
    [0, '0 bytes'],
    [1, '1 byte'],
    [512, '512 bytes'],
    [1023, '1,023 bytes'],
    [1024, '1.00 KB'],
    [1_048_575, '1,023 KB'],
    [12.39 * 1024 * 1024, '12.3 MB'],
    [100 * 1024 * 1024 - 1, '99.9 MB'],
    [3.5 * 1024 ** 3, '3.50 GB'],
    [Number.NaN, '0 bytes'],
    [-5, '0 bytes'],
  ])('%s bytes → %s', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });

  it.each([
    [5.17 * 1024 * 1024, '5.1 MB/s'],
    [820 * 1024, '820 KB/s'],
    [300, '300 bytes/s'],
  ])('%s bytes per second → %s', (speed, text) => {
    expect(formatSpeed(speed)).toBe(text);
  });

  it.each([
    [4, 'A few seconds left'],
    [43, 'About 45 seconds left'],
    [70, 'About 1 minute left'],
    [185, 'About 3 minutes left'],
    [89 * 60, 'About 89 minutes left'],
    [2.2 * 3600, 'About 2 hours left'],
  ])('%s seconds → %s', (seconds, text) => {
    expect(formatTimeLeft(seconds)).toBe(text);
  });
});
