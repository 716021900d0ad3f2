import { checkDiskSpace, downloadAndRun } from '../../../lib/host';
import type { Release } from '../../../lib/types';
import { notEnoughSpaceText, texts } from '../cardTexts';
import { clearInstallMark, markInstallStarted } from '../installMark';
import { writeInstallRecord, type InstallRecord } from '../installRecord';
import { catalogueClient } from './client';
import { followDownload, type DownloadSink } from './downloads';

const complete = (release: Release) =>
  [release?.url, release?.sha256, release?.fileName, release?.version].every((f) => typeof f === 'string' && f !== '');

// How long the install waits for the disk check's answer. The check asks the
// server for the file's size; a server slow to answer that must not hold the
// install back for the transfer's whole stall limit.
const ROOM_CHECK_MS = 5000;

// Says so before anything is fetched when the disk cannot hold the download.
// A check that fails or does not answer in time (no answer from the server,
// an older host) lets the install go ahead: the host checks again while it
// downloads.
async function ensureRoom(name: string, args: Parameters<typeof checkDiskSpace>[0]): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<null>((resolve) => {
    timer = setTimeout(() => resolve(null), ROOM_CHECK_MS);
  });
  const space = await Promise.race([checkDiskSpace(args).catch(() => null), late]);
  clearTimeout(timer);
  if (space?.enough !== false || typeof space.needed !== 'number' || typeof space.free !== 'number') return;
  throw new Error(notEnoughSpaceText(name, space.needed, space.free, typeof space.kept === 'number' ? space.kept : 0));
}

// Installs or updates an app: the release from the service, the room on the
// disk, then the host's download, digest check and start. The record is
// stored here, not in the card, so it is kept even when the card has gone
// away meanwhile. The download's events go to `sink` while it runs (queued,
// then progress).
export async function installApp({ slug, name }: { slug: string; name: string }, sink: DownloadSink): Promise<InstallRecord> {
  const release = await catalogueClient.fetchLatestRelease(slug);
  if (!complete(release)) throw new Error(texts.incompleteRelease);
  const token = catalogueClient.getToken();
  if (!token) throw new Error(texts.notSignedIn);
  const args = { slug, url: release.url, token, sha256: release.sha256, fileName: release.fileName };
  await ensureRoom(name, args);

  const stop = await followDownload(slug, { ...sink, ended: undefined });
  try {
    markInstallStarted(slug, { version: release.version, sha256: release.sha256, fileName: release.fileName });
    const path = await downloadAndRun(args);
    const record = { version: release.version, path, name, sha256: release.sha256, fileName: release.fileName };
    writeInstallRecord(slug, record);
    return record;
  } finally {
    // Ended whatever the outcome, without waiting for the host to confirm.
    clearInstallMark(slug);
    stop();
  }
}
