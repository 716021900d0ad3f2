import { describe, expect, it } from 'vitest';

import { compareDottedVersions } from './versions';

describe('compareDottedVersions', () => {
  it.each([
    ['0.4', '0.4.0', 0],
    ['0.4.0', '0.4.1', -1],
    ['0.5.0', '0.4.9', 1],
    ['0.10.0', '0.9.0', 1],
    ['v1.0.0', '0.4.0', -1], // "v1" has no leading number, so it reads as 0
    ['3-beta', '3', 0],
    ['7b.1', '7.0', 1],
    ['1..2', '1.0.2', 0],
    ['', '0', 0],
    ['1.', '1.0', 0],
    ['-1.0', '0.0', -1],
    ['+2', '2', 0],
  ])('%j vs %j has the sign %i', (a, b, sign) => {
    expect(Math.sign(compareDottedVersions(a, b))).toBe(sign);
  });

  it('answers the difference at the first differing part', () => {
    expect(compareDottedVersions('0.4.0', '0.7.0')).toBe(-3);
  });
});
