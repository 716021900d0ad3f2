// What this launcher installed on this computer, one record per app in local
// storage. Records belong to the computer's user profile, not to the account.

export interface InstallRecord {
  version: string;
  path: string;
}

const key = (slug: string) => `cv_installed_${slug}`;

function isInstallRecord(value: unknown): value is InstallRecord {
  if (value === null || typeof value !== 'object') return false;
  const record = value as Record<string, unknown>;
  return typeof record.version === 'string' && typeof record.path === 'string';
}

// A missing or unreadable value means "not installed"; an unreadable value is
// left in place. A value that is JSON but not a whole record is unreadable too:
// it would otherwise show as "installed vundefined" and open no file.
export function readInstallRecord(slug: string): InstallRecord | null {
  const raw = localStorage.getItem(key(slug));
  if (raw === null) return null;
  try {
    const parsed: unknown = JSON.parse(raw);
    return isInstallRecord(parsed) ? { version: parsed.version, path: parsed.path } : null;
  } catch {
    return null;
  }
}

export function writeInstallRecord(slug: string, record: InstallRecord): void {
  localStorage.setItem(key(slug), JSON.stringify({ version: record.version, path: record.path }));
}

export function removeInstallRecord(slug: string): void {
  localStorage.removeItem(key(slug));
}
