// Each dot-separated part counts by the number it starts with ("10" → 10,
// "3-beta" → 3, "7b" → 7); a part without one, an empty part or a missing
// part counts as 0. So "0.4" equals "0.4.0" and "v1.0.0" starts with 0.
function partValue(part: string | undefined): number {
  const match = part === undefined ? null : /^[+-]?\d+/.exec(part);
  return match ? Number(match[0]) : 0;
}

// Negative when a is below b, zero when equal, positive when above.
export function compareDottedVersions(a: string, b: string): number {
  const left = a.split('.');
  const right = b.split('.');
  const length = Math.max(left.length, right.length);
  for (let i = 0; i < length; i += 1) {
    const difference = partValue(left[i]) - partValue(right[i]);
    if (difference !== 0) return difference;
  }
  return 0;
}
