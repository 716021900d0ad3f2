import { useEffect, useRef, useState } from 'react';

import { downloadState } from './api/downloads';
import { writeInstallRecord, type InstallRecord } from './installRecord';

// An install whose page went away before the host answered: the window's web
// content process died and the window reloaded the page. The host carries on
// with the download and keeps how it stands; a mark in local storage, set
// when the download is handed to the host and removed when its answer
// arrives, tells the reloaded page to ask. The mark holds the version being
// installed, which the host does not know.

const key = (slug: string) => `cv_installing_${slug}`;

export function markInstallStarted(slug: string, version: string): void {
  localStorage.setItem(key(slug), version);
}

export function clearInstallMark(slug: string): void {
  localStorage.removeItem(key(slug));
}

export interface ResumedInstallHandlers {
  progress: (pct: number) => void;
  finished: (record: InstallRecord) => void;
  failed: () => void;
}

// How often a resumed download is asked about; the card's bar is redrawn no
// more often than this either.
const POLL_MS = 250;

// True while a download that an earlier page started for this app is still
// running. When it ends, the install record is stored as the install itself
// would have stored it and `finished` gets it; a failure calls `failed`. A
// mark the host knows nothing of (the launcher was closed meanwhile) is
// dropped.
export function useResumedInstall(slug: string, name: string, handlers: ResumedInstallHandlers): boolean {
  const [running, setRunning] = useState(false);
  const latest = useRef(handlers);
  useEffect(() => {
    latest.current = handlers;
  });

  useEffect(() => {
    const version = localStorage.getItem(key(slug));
    if (version === null) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const check = async () => {
      const state = await downloadState(slug).catch(() => null);
      if (stopped) return;
      if (state?.state === 'running') {
        setRunning(true);
        latest.current.progress(state.pct);
        timer = setTimeout(() => void check(), POLL_MS);
        return;
      }
      setRunning(false);
      clearInstallMark(slug);
      if (state?.state === 'done') {
        const record = { version, path: state.path, name };
        writeInstallRecord(slug, record);
        latest.current.finished(record);
      } else if (state?.state === 'failed') {
        latest.current.failed();
      }
    };
    void check();
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
    // The name only labels the record; a new name does not restart the check.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [slug]);
  return running;
}
