import { useEffect, useRef, useState } from 'react';

import { ConfirmDialog } from '../../components/ConfirmDialog';
import { useFocusRescue } from '../../components/useFocusRescue';
import { failureMessage } from '../../lib/errors';
import { throttleLatest } from '../../lib/throttle';
import type { AppRecord } from '../../lib/types';
import { ActionArea } from './ActionArea';
import { cancelDownload, partialDownload } from './api/downloads';
import { installApp } from './api/install';
import { openApp } from './api/open';
import { removeApp, type RemoveOutcome } from './api/uninstall';
import { AppIcon } from './AppIcon';
import { cardState, cardSubtitle } from './cardState';
import { readInstallRecord, type InstallRecord } from './installRecord';
import { useResumedInstall } from './resumedInstall';
import './catalogue.css';

export interface AppCardProps {
  app: AppRecord;
  // Position in the list shown, counting from 0; selects the tile colour.
  index: number;
  // Set while the service cannot be used (the card may come from the kept
  // catalogue): installing and updating wait, opening and uninstalling work.
  offline?: boolean;
  // False for an installed app that the catalogue does not list (withdrawn,
  // or no catalogue known): it has no release, only Open and Uninstall.
  listed?: boolean;
  // Set when the catalogue is known and does not list the app: the card
  // says so.
  withdrawn?: boolean;
}

const outcomeText: Record<RemoveOutcome, string | null> = {
  windows_uninstaller: 'Windows uninstaller opened — follow it to finish removal.',
  manual_needed: "Removed from Corvane. If it's still in Windows, remove it via Settings → Apps.",
  removed: null,
};

// The host reports percentages; the bar takes whole numbers from 0 to 100.
const clampPercent = (pct: number) => Math.min(100, Math.max(0, Math.round(pct)));

// The bar is redrawn at most this often. Each redraw costs the web view a
// paint; a fast download would otherwise redraw it for every percent.
const PROGRESS_REDRAW_MS = 250;

// Screen readers hear the progress in steps of this many percent, not every
// redraw of the bar.
const SPOKEN_STEP = 10;

export function AppCard({ app, index, offline = false, listed = true, withdrawn = false }: AppCardProps) {
  const [record, setRecord] = useState<InstallRecord | null>(() => readInstallRecord(app.slug));
  const [downloading, setDownloading] = useState(false);
  const [progress, setProgress] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  // What the card's status region last said about a finished action.
  const [notice, setNotice] = useState<string | null>(null);
  // The percentage an unfinished download kept on disk (also one from before
  // the launcher was restarted), offered as "Resume"; null when none.
  const [kept, setKept] = useState<number | null>(null);
  const [reconnecting, setReconnecting] = useState<{ attempt: number; tries: number } | null>(null);
  // The stop the user asked for while the download runs.
  const stopAsked = useRef<'pause' | 'cancel' | null>(null);
  const [stopping, setStopping] = useState(false);
  const card = useRef<HTMLElement>(null);
  // The action buttons are replaced as the state changes; the focus follows.
  useFocusRescue(card);

  const refreshKept = () =>
    partialDownload(app.slug)
      .then((partial) => setKept(partial ? clampPercent(partial.pct) : null))
      .catch(() => setKept(null));
  // A download an earlier page started: its partial file is the running
  // download's own until it ends, so what is kept is asked again then.
  const resuming = useResumedInstall(app.slug, app.name, {
    progress: (pct) => setProgress(clampPercent(pct)),
    finished: (installed) => {
      setRecord(installed);
      setKept(null);
      setStopping(false);
    },
    failed: () => {
      // Pause and Cancel reach this download too, by the app's slug.
      const asked = stopAsked.current;
      stopAsked.current = null;
      setStopping(false);
      if (asked === 'cancel') {
        setKept(null);
        setNotice(`${app.name} download cancelled.`);
        return;
      }
      if (asked === 'pause') setNotice(`${app.name} paused.`);
      else setError('Install failed');
      void refreshKept();
    },
  });
  const state = cardState(app, record, downloading || resuming, kept, listed);

  useEffect(() => {
    void refreshKept();
    // Asked once per card; the card's own actions keep it current.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [app.slug]);

  // The error line is cleared whenever an action starts; the info line only
  // when an uninstall starts, so an earlier outcome stays after a reinstall.
  async function install() {
    // Shown unavailable while offline; a click there does nothing.
    if (offline) return;
    setError(null);
    setNotice(null);
    setDownloading(true);
    setProgress(kept ?? 0);
    setKept(null);
    setReconnecting(null);
    stopAsked.current = null;
    setStopping(false);
    let last = 0;
    const shown = throttleLatest(PROGRESS_REDRAW_MS, setProgress);
    // Progress comes for every chunk, thousands of times a second: the
    // reconnecting line is cleared once when the data flows again, not by a
    // state update per event.
    let reconnectingShown = false;
    try {
      const installed = await installApp(
        app,
        (pct) => {
          last = clampPercent(pct);
          if (reconnectingShown) {
            reconnectingShown = false;
            setReconnecting(null);
          }
          shown.push(last);
        },
        (attempt, tries) => {
          reconnectingShown = true;
          setReconnecting({ attempt, tries });
        },
      );
      setRecord(installed);
      setNotice(`${app.name} ${installed.version} installed.`);
    } catch (e) {
      // A pause or cancel the user asked for is no failure.
      if (stopAsked.current === 'pause') {
        setKept(last);
        setNotice(`${app.name} paused at ${last}%.`);
      } else if (stopAsked.current === 'cancel') {
        setNotice(`${app.name} download cancelled.`);
      } else {
        setError(failureMessage(e, 'Install failed'));
        // What the failed download kept can be resumed.
        void refreshKept();
      }
    } finally {
      shown.cancel();
      setDownloading(false);
      setReconnecting(null);
      setStopping(false);
    }
  }

  async function stop(keep: boolean) {
    stopAsked.current = keep ? 'pause' : 'cancel';
    setStopping(true);
    try {
      await cancelDownload(app.slug, keep);
    } catch {
      stopAsked.current = null;
      setStopping(false);
      setError(keep ? 'Failed to pause' : 'Failed to cancel');
    }
  }

  // Cancel on a paused card: what was kept goes.
  async function discard() {
    setError(null);
    try {
      await cancelDownload(app.slug, false);
      setKept(null);
      setNotice(`${app.name} download cancelled.`);
    } catch {
      setError('Failed to cancel');
    }
  }

  async function open() {
    setError(null);
    setNotice(null);
    try {
      await openApp(app.slug);
    } catch (e) {
      setError(failureMessage(e, 'Failed to open'));
    }
  }

  async function uninstall() {
    setConfirming(false);
    setError(null);
    setInfo(null);
    setNotice(null);
    try {
      const outcome = await removeApp(app.slug, app.name);
      setRecord(null);
      setInfo(outcomeText[outcome]);
      // The visible outcome line is read out where there is one.
      setNotice(outcomeText[outcome] ? null : `${app.name} uninstalled.`);
    } catch (e) {
      setError(failureMessage(e, 'Failed to uninstall'));
    }
  }

  return (
    <article ref={card} className="app-card" aria-label={app.name}>
      <div className="app-card-top">
        <AppIcon name={app.name} iconUrl={app.iconUrl} index={index} />
        <div className="app-card-titles">
          <div className="app-card-name">{app.name}</div>
          <div className="app-card-subtitle">{cardSubtitle(app, record)}</div>
          {withdrawn && <div className="app-card-note">No longer in the catalogue</div>}
        </div>
      </div>
      <ActionArea
        state={state}
        progress={progress}
        reconnecting={reconnecting}
        stopping={stopping}
        offline={offline}
        onInstall={() => void install()}
        onOpen={() => void open()}
        onUninstall={() => setConfirming(true)}
        onPause={state.kind === 'downloading' ? () => void stop(true) : undefined}
        onCancel={
          state.kind === 'downloading'
            ? () => void stop(false)
            : state.kind === 'paused'
              ? () => void discard()
              : undefined
        }
      />
      {error && (
        <p className="app-card-error" role="alert">
          {error}
        </p>
      )}
      {/* Always present, so that each change of its text is announced: the
          uninstall outcome line, and what only a screen reader needs. */}
      <div role="status">
        {info && <p className="app-card-info">{info}</p>}
        <span className="visually-hidden">
          {downloading ? `Downloading ${app.name}: ${Math.floor(progress / SPOKEN_STEP) * SPOKEN_STEP}%` : (notice ?? '')}
        </span>
      </div>
      <ConfirmDialog
        open={confirming}
        title={`Uninstall ${app.name}?`}
        message="The app and its files will be removed from this computer."
        confirmLabel="Uninstall"
        onConfirm={() => void uninstall()}
        onCancel={() => setConfirming(false)}
      />
    </article>
  );
}
