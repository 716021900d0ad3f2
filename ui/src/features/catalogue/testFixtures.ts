import type { AppRecord, Release } from '../../lib/types';

// The one app the catalogue's tests install, pause, resume and uninstall.
export const notes: AppRecord = {
  id: 1,
  slug: 'notes',
  name: 'notes',
  latest: [{ platform: 'WINDOWS', channel: 'STABLE', version: '2.0.0' }],
};

export const notesRelease: Release = {
  url: 'http://svc/notes.exe',
  sha256: 'ab',
  fileName: 'notes.exe',
  version: '2.0.0',
};

export const notesPath = '/data/com.corvane.app/apps/notes/notes.exe';
