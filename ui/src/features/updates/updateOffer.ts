import { fetchLauncherFile } from './api/launcherFiles';
import { checkLauncherUpdate, downloadAndInstallUpdate, type AvailableUpdate } from './api/launcherUpdate';
import { getVersion } from './api/runningVersion';
import { compareDottedVersions } from './versions';

export interface UpdateOffer {
  version: string;
  // The running version is below the service's minimum version.
  mandatory: boolean;
  // The install has started and has not failed.
  installing: boolean;
  // Why the last install failed (the host's text); cleared by the next try.
  failure: string | null;
}

// The last update the host found, kept for the life of the page (not per
// shell) so that an install can name it by its handle.
let keptUpdate: AvailableUpdate | null = null;

async function readMinimumVersion(): Promise<string | null> {
  const manifest = await fetchLauncherFile('latest.json');
  if (manifest === null || typeof manifest !== 'object') return null;
  const minimum = (manifest as { minimumVersion?: unknown }).minimumVersion;
  return typeof minimum === 'string' && minimum !== '' ? minimum : null;
}

async function isBelowMinimum(): Promise<boolean> {
  try {
    const minimum = await readMinimumVersion();
    if (minimum === null) return false;
    const running = await getVersion();
    if (typeof running !== 'string') return false;
    return compareDottedVersions(running, minimum) < 0;
  } catch {
    return false;
  }
}

// Asks the host for a newer launcher and, only when there is one, whether the
// running version is still allowed. Never fails: any failure means no offer,
// or an optional one.
export async function fetchUpdateOffer(): Promise<UpdateOffer | null> {
  let found: AvailableUpdate | null;
  try {
    found = await checkLauncherUpdate();
  } catch {
    return null;
  }
  if (!found || typeof found !== 'object') return null;
  keptUpdate = found;
  const mandatory = await isBelowMinimum();
  return { version: String(found.version), mandatory, installing: false, failure: null };
}

// Hands the kept update to the host, which closes the launcher on success; in
// practice this completes only by failing.
export async function installOfferedUpdate(): Promise<void> {
  if (!keptUpdate) return;
  await downloadAndInstallUpdate(keptUpdate.handle);
}

export function forgetKeptUpdateForTests(): void {
  keptUpdate = null;
}
