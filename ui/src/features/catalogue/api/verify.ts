import { verifyApp, type VerifyReply } from '../../../lib/host';
import { texts } from '../cardTexts';
import { writeInstallRecord, type InstallRecord } from '../installRecord';
import { catalogueClient } from './client';

const STATES: VerifyReply['state'][] = ['intact', 'damaged', 'missing'];
const baseName = (path: string) => path.split(/[\\/]/).pop() ?? '';

// Checks the installed app's stored file against the digest of the release it
// was installed from. A record from before digests were kept asks the service
// for the release, takes its digest when it is the installed version and names
// the stored file, and keeps it in the record for next time.
export async function checkInstalledFile(slug: string, record: InstallRecord): Promise<VerifyReply['state']> {
  let { sha256, fileName } = record;
  if (!sha256 || !fileName) {
    const release = await catalogueClient.fetchLatestRelease(slug);
    if (release?.version !== record.version || !release.sha256 || baseName(record.path) !== release.fileName) {
      throw new Error(texts.failedToVerify);
    }
    ({ sha256, fileName } = release);
    writeInstallRecord(slug, { ...record, sha256, fileName });
  }
  const reply = await verifyApp({ slug, fileName, sha256 });
  if (!STATES.includes(reply?.state)) throw new Error(texts.failedToVerify);
  return reply.state;
}

// The full path of a file the host stored for an install whose answer never
// came (the launcher was stopped first), when it is there and its digest
// matches; null otherwise, also when the check fails.
export async function storedFile(slug: string, mark: { sha256?: string; fileName?: string }): Promise<string | null> {
  if (!mark.sha256 || !mark.fileName) return null;
  const reply = await verifyApp({ slug, fileName: mark.fileName, sha256: mark.sha256 }).catch(() => null);
  return reply?.state === 'intact' && typeof reply.path === 'string' ? reply.path : null;
}
