import { uninstallApp } from '../../../lib/host';
import { readInstallRecord, removeInstallRecord } from '../installRecord';

export type RemoveOutcome = 'windows_uninstaller' | 'manual_needed' | 'removed';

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
