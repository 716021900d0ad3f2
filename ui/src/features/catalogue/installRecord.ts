// What this launcher installed on this computer, one record per app in local
// storage. Records belong to the computer's user profile, not to the account.
import { isAppSlug } from '../../lib/records';

export interface InstallRecord {
  version: string;
  path: string;
  // The app's name when it was installed, so that a card can still be drawn
  // for it once neither the catalogue nor the kept copy lists it. Records
  // written before names were stored have none.
  name?: string;
  // The digest and file name of the release it was installed from, which
  // Verify checks the stored file against. Older records have neither.
  sha256?: string;
  fileName?: string;
}

const PREFIX = 'cv_installed_';
const key = (slug: string) => `${PREFIX}${slug}`;

function isInstallRecord(value: unknown): value is InstallRecord {
  if (value === null || typeof value !== 'object') return false;
  const record = value as Record<string, unknown>;
  return typeof record.version === 'string' && typeof record.path === 'string';
}

function readRecordText(raw: string | null): InstallRecord | null {
  if (raw === null) return null;
  try {
    const parsed: unknown = JSON.parse(raw);
    if (!isInstallRecord(parsed)) return null;
    const record: InstallRecord = { version: parsed.version, path: parsed.path };
    if (typeof parsed.name === 'string' && parsed.name.trim() !== '') record.name = parsed.name;
    if (typeof parsed.sha256 === 'string' && parsed.sha256 !== '' && typeof parsed.fileName === 'string' && parsed.fileName !== '') {
      record.sha256 = parsed.sha256;
      record.fileName = parsed.fileName;
    }
    return record;
  } catch {
    return null;
  }
}

// A missing or unreadable value means "not installed"; an unreadable value is
// left in place. A value that is JSON but not a whole record is unreadable too:
// it would otherwise show as "installed vundefined" and open no file.
export function readInstallRecord(slug: string): InstallRecord | null {
  return readRecordText(localStorage.getItem(key(slug)));
}

export interface InstalledApp {
  slug: string;
  record: InstallRecord;
}

// Every readable install record on this computer, whatever the catalogue
// lists now, in the order of their slugs.
export function listInstallRecords(): InstalledApp[] {
  const found: InstalledApp[] = [];
  for (let i = 0; i < localStorage.length; i++) {
    const name = localStorage.key(i);
    if (!name?.startsWith(PREFIX)) continue;
    const slug = name.slice(PREFIX.length);
    const record = isAppSlug(slug) ? readRecordText(localStorage.getItem(name)) : null;
    if (record) found.push({ slug, record });
  }
  return found.sort((a, b) => (a.slug < b.slug ? -1 : a.slug > b.slug ? 1 : 0));
}

export function writeInstallRecord(slug: string, record: InstallRecord): void {
  const stored: InstallRecord = { version: record.version, path: record.path };
  if (record.name) stored.name = record.name;
  if (record.sha256 && record.fileName) Object.assign(stored, { sha256: record.sha256, fileName: record.fileName });
  localStorage.setItem(key(slug), JSON.stringify(stored));
}

export function removeInstallRecord(slug: string): void {
  localStorage.removeItem(key(slug));
}
