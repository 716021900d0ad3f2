// An install whose page went away before the host answered: the window's web
// content process died and the window reloaded the page, or the launcher was
// killed and started again. A mark in local storage, set when the download is
// handed to the host and removed when its answer arrives, tells the next page
// what was being installed: the version (which the host does not know), and
// the release's digest and file name, so that a file the host stored before
// it could answer can be checked and taken as installed.
//
// Marks written before the digest was kept hold the version text alone; they
// still read, without a digest.

const key = (slug: string) => `cv_installing_${slug}`;

export interface InstallMark {
  version: string;
  sha256?: string;
  fileName?: string;
}

const text = (v: unknown) => (typeof v === 'string' && v !== '' ? v : undefined);

export function readInstallMark(slug: string): InstallMark | null {
  const raw = localStorage.getItem(key(slug));
  if (raw === null || raw === '') return null;
  let parsed: unknown = null;
  try {
    parsed = JSON.parse(raw);
  } catch {
    // A plain version text: an older mark.
  }
  if (parsed === null || typeof parsed !== 'object') return { version: raw };
  const fields = parsed as Record<string, unknown>;
  const version = text(fields.version);
  if (!version) return null;
  const mark: InstallMark = { version };
  const sha256 = text(fields.sha256);
  const fileName = text(fields.fileName);
  if (sha256 && fileName) Object.assign(mark, { sha256, fileName });
  return mark;
}

export function markInstallStarted(slug: string, mark: InstallMark): void {
  localStorage.setItem(key(slug), JSON.stringify(mark));
}

export function clearInstallMark(slug: string): void {
  localStorage.removeItem(key(slug));
}
