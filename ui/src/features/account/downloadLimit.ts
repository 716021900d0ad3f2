// The download speed limit as this computer keeps it: `cv_download_limit`,
// bytes per second as a decimal integer text; absent means no limit. The
// user reads and types it in MB/s as Windows counts them (1 MB = 1024 × 1024
// bytes).
export const DOWNLOAD_LIMIT_KEY = 'cv_download_limit';

const MIB = 1024 * 1024;
// Far above any connection, and small enough that the bytes stay an exact
// integer on both sides of the bridge.
const MAX_MB_PER_SECOND = 1_000_000;

// The kept limit; null for none, and for a value this page did not write (a
// damaged entry is left in place and read as no limit).
export function storedDownloadLimit(): number | null {
  let text: string | null;
  try {
    text = localStorage.getItem(DOWNLOAD_LIMIT_KEY);
  } catch {
    return null;
  }
  if (text === null || !/^[1-9][0-9]{0,15}$/.test(text)) return null;
  const bytes = Number(text);
  return Number.isSafeInteger(bytes) ? bytes : null;
}

// Keeps the limit (null removes it). Throws when the storage refuses.
export function storeDownloadLimit(bytesPerSecond: number | null): void {
  if (bytesPerSecond === null) localStorage.removeItem(DOWNLOAD_LIMIT_KEY);
  else localStorage.setItem(DOWNLOAD_LIMIT_KEY, String(bytesPerSecond));
}

export type LimitInput = { bytesPerSecond: number } | { problem: string };

// Reads what the user typed in MB/s: a plain positive decimal number with a
// point ("2.5"); a comma is refused rather than guessed at, since "2,5" means
// 2.5 in many countries and 25 in the United States.
export function readLimitInput(text: string): LimitInput {
  const typed = text.trim();
  if (typed === '') return { problem: 'Enter a speed in MB/s, such as 2.5.' };
  if (!/^(\d+\.?\d*|\.\d+)$/.test(typed)) return { problem: 'Enter the speed as a number in MB/s, such as 2.5.' };
  const mb = Number(typed);
  if (mb > MAX_MB_PER_SECOND) return { problem: 'Enter a speed of at most 1,000,000 MB/s.' };
  const bytesPerSecond = Math.round(mb * MIB);
  if (bytesPerSecond < 1) return { problem: 'Enter a speed above 0 MB/s.' };
  return { bytesPerSecond };
}

// The limit in MB/s as the field shows it: no thousands separators, at most
// three decimals (more for a limit too small to show with three).
export function limitFieldText(bytesPerSecond: number): string {
  const mb = bytesPerSecond / MIB;
  const short = Number(mb.toFixed(3));
  return String(short !== 0 ? short : Number(mb.toPrecision(3)));
}

// The limit in a sentence: "2.5 MB/s", "1,000 MB/s".
export function limitText(bytesPerSecond: number): string {
  return `${Number(limitFieldText(bytesPerSecond)).toLocaleString('en-US', { maximumFractionDigits: 20 })} MB/s`;
}
