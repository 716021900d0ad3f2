import { useEffect, useReducer, useRef, useState } from 'react';

import { failureMessage } from '../../lib/errors';
import { throttleLatest } from '../../lib/throttle';
import type { AppRecord } from '../../lib/types';
import {
  cancelDownload,
  downloadState,
  followDownload,
  partialDownload,
  pauseDownload,
  type DownloadProgress,
  type DownloadSink,
} from './api/downloads';
import { installApp } from './api/install';
import { openApp } from './api/open';
import { checkInstalledFile, storedFile } from './api/verify';
import { texts } from './cardTexts';
import { downloadReducer, failedOutcome, initialView, type DownloadAction } from './downloadReducer';
import { clearInstallMark, readInstallMark } from './installMark';
import { readInstallRecord, writeInstallRecord, type InstallRecord } from './installRecord';

// The bar is redrawn at most this often. Each redraw costs the web view a
// paint; a fast download would otherwise redraw it for every percent.
export const PROGRESS_REDRAW_MS = 250;

interface Ending {
  outcome: 'done' | 'failed' | 'paused' | 'cancelled';
  path?: string;
  error?: string;
}

// A download's event channel into the reducer: progress is passed on at the
// bar's redraw pace, the rest as it comes. A reconnect drops progress still
// waiting, so that it does not clear "Reconnecting…" at once.
function channel(dispatch: (action: DownloadAction) => void, ended?: (e: Ending) => void) {
  const shown = throttleLatest<DownloadProgress>(PROGRESS_REDRAW_MS, (p) =>
    dispatch({ type: 'progress', pct: p.pct, downloaded: p.downloaded, total: p.total, at: performance.now() }),
  );
  const sink: DownloadSink = {
    progress: (p) => shown.push(p),
    reconnecting: (attempt, tries) => {
      shown.cancel();
      dispatch({ type: 'reconnecting', attempt, tries });
    },
    queued: (position) => dispatch({ type: 'queued', position }),
    ended,
  };
  return { sink, close: () => shown.cancel() };
}

// One card's install states and the actions that change them: its own
// installs (also Resume, Update, Repair and Reinstall), a download an earlier
// page started and this one found (read once with download_state, then
// followed through its events), pause and cancel, Open with its file check,
// and Verify.
export function useAppDownload(app: AppRecord) {
  const { slug, name } = app;
  const [view, dispatch] = useReducer(downloadReducer, initialView);
  const [record, setRecord] = useState<InstallRecord | null>(() => readInstallRecord(slug));
  // The latest name, for texts written after an answer arrives.
  const named = useRef(name);
  useEffect(() => {
    named.current = name;
  });

  const refreshKept = () =>
    partialDownload(slug)
      .then((partial) => dispatch({ type: 'kept', pct: partial ? partial.pct : null }))
      .catch(() => dispatch({ type: 'kept', pct: null }));

  // A download ended: the one place its outcome is recorded and said.
  // `installed` is the stored record when it was done.
  const finish = (ending: Ending, installed: InstallRecord | null) => {
    const who = named.current;
    if (ending.outcome === 'done' && installed) {
      setRecord(installed);
      dispatch({ type: 'ended', outcome: 'done', name: who, version: installed.version });
      return;
    }
    if (ending.outcome === 'paused' || ending.outcome === 'cancelled') dispatch({ type: 'ended', outcome: ending.outcome, name: who });
    else dispatch({ type: 'ended', outcome: 'failed', error: ending.error ?? texts.installFailed });
    // What the download kept can be resumed.
    void refreshKept();
  };

  useEffect(() => {
    void refreshKept();
    const mark = readInstallMark(slug);
    if (!mark) return;
    let live = true;
    let settled = false;
    let unfollow = () => undefined as void;
    // Stores the record as the install itself would have, from the mark.
    const settle = (ending: Ending) => {
      if (!live || settled) return;
      settled = true;
      events.close();
      unfollow();
      clearInstallMark(slug);
      let installed: InstallRecord | null = null;
      if (ending.outcome === 'done' && ending.path) {
        installed = { version: mark.version, path: ending.path, name: named.current };
        if (mark.sha256 && mark.fileName) Object.assign(installed, { sha256: mark.sha256, fileName: mark.fileName });
        writeInstallRecord(slug, installed);
      }
      // The host's own failure text is no text for people; its stop texts
      // say a pause or a cancel (an older host reports them as failures).
      finish(ending.outcome === 'failed' ? failedOutcome(ending.error ?? null) : ending, installed);
    };
    const events = channel(dispatch, (e) => settle(e));
    void (async () => {
      unfollow = await followDownload(slug, events.sink).catch(() => () => undefined);
      if (!live) return unfollow();
      const state = await downloadState(slug).catch(() => null);
      if (!live || settled) return;
      switch (state?.state) {
        case 'queued':
          dispatch({ type: 'start' });
          dispatch({ type: 'queued', position: state.position });
          return;
        case 'running':
          dispatch({ type: 'start' });
          dispatch({ type: 'progress', pct: state.pct, downloaded: state.downloaded, total: state.total, at: performance.now() });
          return;
        case 'done':
        case 'failed':
        case 'paused':
        case 'cancelled':
          return settle({ outcome: state.state, path: 'path' in state ? state.path : undefined, error: 'error' in state ? state.error : undefined });
      }
      // The host knows nothing of it (the launcher was started again): a file
      // it stored before it could answer is taken when its digest matches.
      const path = await storedFile(slug, mark);
      if (!live || settled) return;
      if (path) return settle({ outcome: 'done', path });
      settled = true;
      events.close();
      unfollow();
      clearInstallMark(slug);
    })();
    return () => {
      live = false;
      events.close();
      unfollow();
    };
    // The name only labels the record; a new name starts nothing again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [slug]);

  // Set from the press to the answer: a second press before the card has
  // been drawn again starts nothing (the host would refuse it, and its
  // refusal would end the first download's states).
  const installing = useRef(false);

  async function install() {
    if (installing.current || view.activity.kind !== 'idle') return;
    installing.current = true;
    dispatch({ type: 'start' });
    const events = channel(dispatch);
    try {
      const installed = await installApp(app, events.sink);
      events.close();
      finish({ outcome: 'done', path: installed.path }, installed);
    } catch (e) {
      events.close();
      finish(failedOutcome(e), null);
    } finally {
      installing.current = false;
    }
  }

  async function stop(keep: boolean) {
    // Pressed again while the first press is under way: nothing more to ask.
    if (view.stopping) return;
    dispatch({ type: 'stop', keep });
    try {
      if ((await (keep ? pauseDownload(slug) : cancelDownload(slug))) !== true) dispatch({ type: 'stop-unneeded' });
    } catch {
      dispatch({ type: 'stop-failed', keep });
    }
  }

  // Cancel on a paused card: what was kept goes.
  async function discard() {
    dispatch({ type: 'began' });
    try {
      await cancelDownload(slug);
      dispatch({ type: 'discarded', name: named.current });
    } catch {
      dispatch({ type: 'failed', error: texts.failedToCancel });
    }
  }

  async function verify() {
    if (!record || view.check === 'verifying') return;
    dispatch({ type: 'verifying' });
    try {
      const state = await checkInstalledFile(slug, record);
      setRecord(readInstallRecord(slug));
      dispatch({ type: 'checked', state, byOpen: false });
    } catch (e) {
      dispatch({ type: 'failed', error: failureMessage(e, texts.failedToVerify) });
    }
  }

  // A failed Open asks whether the file is still there and whole: a missing
  // one is offered as Reinstall, a damaged one as Repair.
  async function open() {
    dispatch({ type: 'began' });
    try {
      await openApp(slug);
    } catch (e) {
      const stored = readInstallRecord(slug);
      const state = stored ? await checkInstalledFile(slug, stored).catch(() => null) : null;
      if (state === 'missing' || state === 'damaged') dispatch({ type: 'checked', state, byOpen: true });
      else dispatch({ type: 'failed', error: failureMessage(e, texts.failedToOpen) });
    }
  }

  return { view, dispatch, record, setRecord, install, stop, discard, verify, open };
}
