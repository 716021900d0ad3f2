import {
  DOWNLOAD_PROGRESS,
  DOWNLOAD_RECONNECTING,
  downloadAndRun,
  listen,
  type DownloadProgress,
  type DownloadReconnecting,
} from '../../../lib/host';
import { writeInstallRecord, type InstallRecord } from '../installRecord';
import { clearInstallMark, markInstallStarted } from '../resumedInstall';
import { catalogueClient } from './client';

// Installs or updates an app: the release from the service, then the host's
// download, digest check and start. The record is stored here, not in the
// card, so it is kept even when the card has gone away meanwhile.
export async function installApp(
  { slug, name }: { slug: string; name: string },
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
    const record = { version: release.version, path, name };
    writeInstallRecord(slug, record);
    return record;
  } finally {
    // Ended whatever the outcome, without waiting for the host to confirm.
    clearInstallMark(slug);
    stop().catch(() => undefined);
    stopReconnecting().catch(() => undefined);
  }
}
