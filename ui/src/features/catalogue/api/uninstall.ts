import { uninstallApp, type UninstallReply } from '../../../lib/host';
import { readInstallRecord, removeInstallRecord } from '../installRecord';

export type RemoveOutcome = 'windows_uninstaller' | 'manual_needed' | 'removed';

// A stored file that was itself an installer may have left the app installed
// in Windows even after its folder is gone.
const installerPath = /setup|install|\.msi$/i;

export function uninstallOutcome(reply: UninstallReply, recordPath: string): RemoveOutcome {
  if (reply === true) return 'windows_uninstaller';
  // The host never guesses between programs of similar names.
  if (reply === 'manual_needed') return 'manual_needed';
  return installerPath.test(recordPath) ? 'manual_needed' : 'removed';
}

// When the host command fails the record stays, so the app still shows as
// installed and can be uninstalled again.
export async function removeApp(slug: string, name: string): Promise<RemoveOutcome> {
  const record = readInstallRecord(slug);
  const reply = await uninstallApp(slug, name);
  removeInstallRecord(slug);
  // Any other answer counts as no uninstaller started.
  return uninstallOutcome(reply === true || reply === 'manual_needed' ? reply : false, record?.path ?? '');
}
