// What an app card says about its downloads, installs and files, written
// once here so that the card, its reducer, the install action and their
// tests use the same words (docs/page-features.md lists them).
import { formatBytes, formatSpeed, formatTimeLeft } from '../../lib/format';

export const texts = {
  installFailed: 'Install failed',
  failedToOpen: 'Failed to open',
  failedToUninstall: 'Failed to uninstall',
  failedToPause: 'Failed to pause',
  failedToCancel: 'Failed to cancel',
  failedToVerify: 'Failed to verify',
  notSignedIn: 'Not signed in',
  incompleteRelease: 'The service sent an incomplete release',
  notInstalled: 'Not installed',
  verify: 'Verify',
  verifying: 'Verifying…',
  pausedLine: 'Download paused',
  repair: 'Repair',
  reinstall: 'Reinstall',
  // The host's answers to a stopped download_and_run: a stop, not a failure.
  hostPaused: 'Download paused',
  hostCancelled: 'Download cancelled',
} as const;

export const downloadingText = (pct: number) => `Downloading ${pct}%`;

export const reconnectingText = (attempt: number, tries: number) => `Reconnecting… (try ${attempt} of ${tries})`;

// Position 1 runs next.
export const queuedText = (position: number | null) =>
  position === null || position <= 1
    ? 'Queued, starts next'
    : `Queued, ${position - 1} ${position - 1 === 1 ? 'download' : 'downloads'} ahead`;

// "12.3 MB of 100 MB"; only what is done when the size is unknown.
export const bytesText = (downloaded: number, total: number) =>
  total > 0 ? `${formatBytes(downloaded)} of ${formatBytes(total)}` : formatBytes(downloaded);

export const speedText = (bytesPerSecond: number) => formatSpeed(bytesPerSecond);

export const timeLeftText = (seconds: number) => formatTimeLeft(seconds);

export const resumeText = (pct: number) => `Resume ${pct}%`;

// For screen readers, in the card's status region.
export const notices = {
  downloading: (name: string, step: number) => `Downloading ${name}: ${step}%`,
  reconnecting: (name: string, attempt: number, tries: number) => `${name}: ${reconnectingText(attempt, tries)}`,
  queued: (name: string, position: number | null) => `${name}: ${queuedText(position)}`,
  installed: (name: string, version: string) => `${name} ${version} installed.`,
  paused: (name: string, pct: number | null) => (pct === null ? `${name} paused.` : `${name} paused at ${pct}%.`),
  cancelled: (name: string) => `${name} download cancelled.`,
  uninstalled: (name: string) => `${name} uninstalled.`,
  verifying: (name: string) => `Verifying ${name}…`,
};

// What Verify (or a failed Open) found; shown on the card and read out.
export const fileStateText = {
  intact: (name: string) => `The file of ${name} is intact.`,
  damaged: (name: string) => `The file of ${name} is damaged.`,
  missing: (name: string) => `The file of ${name} is missing.`,
};

// Before an install: the disk cannot hold the download. A kept unfinished
// download of the app is named, since removing it may make the room.
export function notEnoughSpaceText(name: string, needed: number, free: number, kept: number): string {
  const base = `Not enough disk space: ${formatBytes(needed)} needed, ${formatBytes(free)} free.`;
  return kept > 0 ? `${base} An unfinished download of ${name} takes ${formatBytes(kept)}.` : base;
}
