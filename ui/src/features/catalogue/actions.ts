import {
  DOWNLOAD_PROGRESS,
  DOWNLOAD_RECONNECTING,
  downloadAndRun,
  listen,
  runFile,
  uninstallApp,
  type DownloadProgress,
  type DownloadReconnecting,
} from '../../lib/host';
import { catalogueClient } from './client';
import { readInstallRecord, removeInstallRecord, writeInstallRecord, type InstallRecord } from './installRecord';
import { clearInstallMark, markInstallStarted } from './resumedInstall';

export type RemoveOutcome = 'windows_uninstaller' | 'manual_needed' | 'removed';

// Installs or updates an app: the release from the service, then the host's
// download, digest check and start. The record is stored here, not in the
// card, so it is kept even when the card has gone away meanwhile.
export async function installApp(
  slug: string,
  onProgress: (pct: number) => void,
  onReconnecting: (attempt: number, tries: number) => void = () => undefined,
): Promise<InstallRecord> {
  const release = await catalogueClient.fetchLatestRelease(slug);
  const fields = [release.url, release.sha256, release.fileName, release.version];
  if (!fields.every((f) => typeof f === 'string' && f !== '')) throw new Error('The service sent an incomplete release');
  const token = catalogueClient.getToken();
  if (!token) throw new Error('Not signed in');

  const stop = await listen<DownloadProgress>(DOWNLOAD_PROGRESS, (payload) => {
    if (payload && payload.slug === slug && typeof payload.pct === 'number') onProgress(payload.pct);
  });
  // A cut transfer is tried again by the host; the card says so meanwhile.
  const stopReconnecting = await listen<DownloadReconnecting>(DOWNLOAD_RECONNECTING, (payload) => {
    if (payload && payload.slug === slug && typeof payload.attempt === 'number' && typeof payload.tries === 'number')
      onReconnecting(payload.attempt, payload.tries);
  }).catch(() => () => Promise.resolve());
  try {
    markInstallStarted(slug, release.version);
    const path = await downloadAndRun({
      slug,
      url: release.url,
      token,
      sha256: release.sha256,
      fileName: release.fileName,
    });
    const record = { version: release.version, path };
    writeInstallRecord(slug, record);
    return record;
  } finally {
    // Ended whatever the outcome, without waiting for the host to confirm.
    clearInstallMark(slug);
    stop().catch(() => undefined);
    stopReconnecting().catch(() => undefined);
  }
}

export async function openApp(slug: string): Promise<void> {
  const record = readInstallRecord(slug);
  if (!record) throw new Error('Not installed');
  await runFile(record.path);
}

// A stored file that was itself an installer may have left the app installed
// in Windows even after its folder is gone.
const installerPath = /setup|install|\.msi$/i;

export function uninstallOutcome(uninstallerStarted: boolean, recordPath: string): RemoveOutcome {
  if (uninstallerStarted) return 'windows_uninstaller';
  return installerPath.test(recordPath) ? 'manual_needed' : 'removed';
}

// When the host command fails the record stays, so the app still shows as
// installed and can be uninstalled again.
export async function removeApp(slug: string, name: string): Promise<RemoveOutcome> {
  const record = readInstallRecord(slug);
  const started = await uninstallApp(slug, name);
  removeInstallRecord(slug);
  return uninstallOutcome(started === true, record?.path ?? '');
}
