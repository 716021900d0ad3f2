import { describe, expect, it } from 'vitest';

import type { AppRecord, ReleaseSummary } from '../../lib/types';
import { uninstallOutcome } from './api/uninstall';
import { cardState, cardSubtitle, tileColour } from './cardState';
import { readInstallRecord, writeInstallRecord } from './installRecord';

const win = (version: string, channel = 'STABLE'): ReleaseSummary => ({ platform: 'WINDOWS', channel, version });
const app = (latest?: ReleaseSummary[]): AppRecord => ({ id: 1, slug: 'notes', name: 'Notes', latest });
const rec = (version: string) => ({ version, path: '/apps/notes/notes.exe' });

describe('card state and subtitle', () => {
  it.each([
    ['no release at all', app([]), null, false, 'coming-soon', 'in the works'],
    ['no latest list', app(undefined), null, false, 'coming-soon', 'in the works'],
    ['other channels only', app([win('2.0', 'BETA'), { platform: 'MAC', channel: 'STABLE', version: '1' }]), null, false, 'coming-soon', 'in the works'],
    ['withdrawn but installed', app([]), rec('1.0'), false, 'coming-soon', 'installed v1.0'],
    ['withdrawn while downloading', app([]), null, true, 'coming-soon', 'in the works'],
    ['downloading an update', app([win('2.0')]), rec('1.0'), true, 'downloading', 'installed v1.0'],
    ['not installed', app([win('1.2.0', 'BETA'), win('1.1.0')]), null, false, 'not-installed', 'v1.1.0'],
    ['installed, same version', app([win('1.0')]), rec('1.0'), false, 'installed', 'installed v1.0'],
    ['1.0 against 1.0.0', app([win('1.0.0')]), rec('1.0'), false, 'update', 'installed v1.0'],
    ['older published version', app([win('0.9')]), rec('1.0'), false, 'update', 'installed v1.0'],
  ])('%s', (_name, entry, record, downloading, kind, subtitle) => {
    expect(cardState(entry, record, downloading).kind).toBe(kind);
    expect(cardSubtitle(entry, record)).toBe(subtitle);
  });

  it('offers the update to the published version', () => {
    expect(cardState(app([win('1.0.0')]), rec('1.0'), false)).toEqual({ kind: 'update', version: '1.0.0' });
  });

  it('offers to resume kept bytes before anything but a running download, a missing release or the published version installed', () => {
    expect(cardState(app([win('2.0')]), null, false, 47)).toEqual({ kind: 'paused', pct: 47 });
    expect(cardState(app([win('2.0')]), rec('1.0'), false, 0)).toEqual({ kind: 'paused', pct: 0 });
    // The kept bytes are another release's: Open and Uninstall stay.
    expect(cardState(app([win('2.0')]), rec('2.0'), false, 30)).toEqual({ kind: 'installed' });
    expect(cardState(app([win('2.0')]), null, true, 47).kind).toBe('downloading');
    expect(cardState(app([]), null, false, 47).kind).toBe('coming-soon');
  });

  it.each([
    ['damaged, found by Verify', { state: 'damaged', byOpen: false }, { kind: 'repair', label: 'Repair' }],
    ['missing, found by Verify', { state: 'missing', byOpen: false }, { kind: 'repair', label: 'Repair' }],
    ['missing, found by Open', { state: 'missing', byOpen: true }, { kind: 'repair', label: 'Reinstall' }],
    ['intact', { state: 'intact', byOpen: false }, { kind: 'installed' }],
  ] as const)('offers to download a stored file again when it is %s', (_name, check, state) => {
    expect(cardState(app([win('2.0')]), rec('2.0'), false, null, true, check)).toEqual(state);
    // An app the catalogue no longer lists has nothing to download again.
    expect(cardState(app([win('2.0')]), rec('2.0'), false, null, false, check)).toEqual({ kind: 'installed' });
  });

  it('takes tile colours by position, the seventh card starting over', () => {
    expect([0, 1, 5, 6, 7].map(tileColour)).toEqual(['#7c6cff', '#e0633a', '#d4537e', '#7c6cff', '#e0633a']);
  });
});

describe('uninstall outcome without a registered uninstaller', () => {
  it.each([
    ['C:\\Users\\a\\AppData\\Roaming\\com.corvane.app\\apps\\notes\\NotesSetup.exe', 'manual_needed'],
    ['/home/a/.local/share/com.corvane.app/apps/notes/notes-installer.exe', 'manual_needed'],
    ['/opt/Install/notes/notes.exe', 'manual_needed'],
    ['/apps/notes/Notes.MSI', 'manual_needed'],
    ['/apps/notes/notes.msi.exe', 'removed'],
    ['/apps/notes/notes.exe', 'removed'],
    ['', 'removed'],
  ])('%s → %s', (path, outcome) => {
    expect(uninstallOutcome(false, path)).toBe(outcome);
  });

  it('reports the Windows uninstaller whenever the host started one', () => {
    expect(uninstallOutcome(true, '/apps/notes/setup.msi')).toBe('windows_uninstaller');
  });

  it('asks for a manual removal whenever the host found only unclear matches', () => {
    expect(uninstallOutcome('manual_needed', '/apps/notes/notes.exe')).toBe('manual_needed');
  });
});

describe('install records', () => {
  it.each([
    ['not JSON', '{oops'],
    ['JSON but no record', '"1.0"'],
    ['a record without its path', '{"version":"1.0"}'],
  ])('reads %s as not installed and leaves it in place', (_name, raw) => {
    localStorage.setItem('cv_installed_notes', raw);
    expect(readInstallRecord('notes')).toBeNull();
    expect(localStorage.getItem('cv_installed_notes')).toBe(raw);
  });

  it.each([
    ['without a digest', rec('1.0')],
    ['with the digest and file name', { ...rec('1.0'), sha256: 'ab', fileName: 'notes.exe' }],
  ])('round-trips a record %s under cv_installed_<slug>', (_name, record) => {
    writeInstallRecord('notes', record);
    expect(JSON.parse(localStorage.getItem('cv_installed_notes')!)).toEqual(record);
    expect(readInstallRecord('notes')).toEqual(record);
  });
});
