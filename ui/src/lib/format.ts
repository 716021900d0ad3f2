// Numbers and dates as a person in the United States writes them, whatever
// language the computer is set to: every formatter names 'en-US' explicitly.

const credits = new Intl.NumberFormat('en-US', { maximumFractionDigits: 1 });

// Formats in the computer's time zone are made per call, so that they follow
// a change of time zone while the launcher runs.
const resetDay = () => new Intl.DateTimeFormat('en-US', { month: 'long', day: 'numeric' });

const activityTime = () =>
  new Intl.DateTimeFormat('en-US', {
    month: 'short',
    day: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
    hour12: true,
  });

const momentOfDay = () =>
  new Intl.DateTimeFormat('en-US', {
    month: 'short',
    day: 'numeric',
    year: 'numeric',
    hour: 'numeric',
    minute: '2-digit',
    hour12: true,
  });

// A changelog date names a calendar day, not a moment. Formatting it in UTC
// shows the day as written on every computer, west of UTC included.
const changelogDay = new Intl.DateTimeFormat('en-US', {
  month: 'short',
  day: 'numeric',
  year: 'numeric',
  timeZone: 'UTC',
});

const INVALID_DATE = String(new Date(Number.NaN));

// Some engines put a narrow no-break space before AM/PM; the page writes a
// plain space everywhere so the text is the same in every web view.
const plainSpaces = (text: string) => text.replace(/[\u202f\u00a0]/g, ' ');

function formatDate(format: Intl.DateTimeFormat, date: Date): string {
  if (Number.isNaN(date.getTime())) return INVALID_DATE;
  return plainSpaces(format.format(date));
}

// Grouped by thousands, at most one decimal (halves away from zero), no
// trailing zero: 1234.56 → "1,234.6", 12 → "12". A missing amount reads as 0.
export function formatCredits(amount: number | null | undefined): string {
  const text = credits.format(typeof amount === 'number' && Number.isFinite(amount) ? amount : 0);
  // A tiny negative amount rounds to zero; "-0" would read as a fault.
  return text === '-0' ? '0' : text;
}

// Full month name and day in the computer's time zone: "July 1".
export function formatResetDate(value: string): string {
  return formatDate(resetDay(), new Date(value));
}

// "Jul 3, 02:05 PM" in the computer's time zone.
export function formatActivityTime(value: string): string {
  return formatDate(activityTime(), new Date(value));
}

// "Dec 17, 2026, 10:42 PM" in the computer's time zone (a moment the
// launcher saw, such as the last time it reached the service).
export function formatMoment(value: string): string {
  return formatDate(momentOfDay(), new Date(value));
}

// "2025-01-05" → "Jan 5, 2025"; text that is no day gives "Invalid Date".
export function formatChangelogDate(date: string): string {
  return formatDate(changelogDay, new Date(`${date}T00:00:00Z`));
}

export function isValidDate(value: unknown): value is string {
  return typeof value === 'string' && !Number.isNaN(new Date(value).getTime());
}

// Sizes as Windows shows them: 1024-based units labelled KB, MB, GB and TB,
// three significant figures cut off rather than rounded up, so that a file
// one byte short of its size never reads as complete: 512 → "512 bytes",
// 12_900_000 → "12.3 MB", 1_048_575 → "1,023 KB". A missing or negative
// amount reads as 0 bytes.
const UNITS = ['KB', 'MB', 'GB', 'TB'] as const;

function scaled(bytes: number, decimalsBelow10: number): string {
  let value = bytes;
  let unit = -1;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  if (unit < 0) {
    const whole = Math.floor(value);
    return whole === 1 ? '1 byte' : `${whole.toLocaleString('en-US')} bytes`;
  }
  const digits = value >= 100 ? 0 : value >= 10 ? 1 : decimalsBelow10;
  const factor = 10 ** digits;
  const cut = Math.floor(value * factor) / factor;
  const text = cut.toLocaleString('en-US', { minimumFractionDigits: digits, maximumFractionDigits: digits });
  return `${text} ${UNITS[unit]}`;
}

const byteCount = (bytes: number | null | undefined) =>
  typeof bytes === 'number' && Number.isFinite(bytes) && bytes > 0 ? bytes : 0;

export function formatBytes(bytes: number | null | undefined): string {
  return scaled(byteCount(bytes), 2);
}

// A transfer speed with at most one decimal: "5.1 MB/s", "820 KB/s".
export function formatSpeed(bytesPerSecond: number): string {
  return `${scaled(byteCount(bytesPerSecond), 1)}/s`;
}

// The time a download still needs, as download managers word it, rounded so
// that it does not change with every redraw: "A few seconds left", "About 45
// seconds left", "About 3 minutes left", "About 2 hours left".
export function formatTimeLeft(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 10) return 'A few seconds left';
  if (seconds < 55) return `About ${Math.round(seconds / 5) * 5} seconds left`;
  const minutes = Math.round(seconds / 60);
  if (minutes <= 1) return 'About 1 minute left';
  if (minutes < 90) return `About ${minutes} minutes left`;
  const hours = Math.round(minutes / 60);
  return `About ${hours} hours left`;
}
