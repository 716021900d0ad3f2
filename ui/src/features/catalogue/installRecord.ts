// What this launcher installed on this computer, one record per app in local
// storage. Records belong to the computer's user profile, not to the account.

export interface InstallRecord {
  version: string;
  path: string;
}

const key = (slug: string) => `cv_installed_${slug}`;

// A missing or unreadable value means "not installed"; an unreadable value is
// left in place.
export function readInstallRecord(slug: string): InstallRecord | null {
  const raw = localStorage.getItem(key(slug));
  if (raw === null) return null;
  try {
    const parsed: unknown = JSON.parse(raw);
    if (parsed && typeof parsed === 'object') return parsed as InstallRecord;
    return null;
  } catch {
    return null;
  }
}

export function writeInstallRecord(slug: string, record: InstallRecord): void {
  localStorage.setItem(key(slug), JSON.stringify(record));
}

export function removeInstallRecord(slug: string): void {
  localStorage.removeItem(key(slug));
}
