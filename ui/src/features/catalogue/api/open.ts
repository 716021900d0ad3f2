import { runFile } from '../../../lib/host';
import { readInstallRecord } from '../installRecord';

// Starts the installed app's stored file.
export async function openApp(slug: string): Promise<void> {
  const record = readInstallRecord(slug);
  if (!record) throw new Error('Not installed');
  await runFile(record.path);
}
