import { useRef, useState } from 'react';

import { ConfirmDialog } from '../../components/ConfirmDialog';
import { useFocusRescue } from '../../components/useFocusRescue';
import { failureMessage } from '../../lib/errors';
import type { AppRecord } from '../../lib/types';
import { ActionArea } from './ActionArea';
import { removeApp, type RemoveOutcome } from './api/uninstall';
import { AppIcon } from './AppIcon';
import { cardState, cardSubtitle } from './cardState';
import { fileStateText, notices, texts } from './cardTexts';
import type { DownloadView } from './downloadReducer';
import { useAppDownload } from './useAppDownload';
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

// Screen readers hear the progress in steps of this many percent, not every
// redraw of the bar.
const SPOKEN_STEP = 10;

// What the card's status region says: the download as it goes (in steps),
// else the last notice.
function spoken(name: string, view: DownloadView): string {
  const { activity } = view;
  if (activity.kind === 'queued') return notices.queued(name, activity.position);
  if (activity.kind === 'running' && activity.reconnecting) {
    return notices.reconnecting(name, activity.reconnecting.attempt, activity.reconnecting.tries);
  }
  if (activity.kind !== 'idle') return notices.downloading(name, Math.floor(view.pct / SPOKEN_STEP) * SPOKEN_STEP);
  if (view.check === 'verifying') return notices.verifying(name);
  return view.notice ?? '';
}

export function AppCard({ app, index, offline = false, listed = true, withdrawn = false }: AppCardProps) {
  const { view, dispatch, record, setRecord, install, stop, discard, verify, open } = useAppDownload(app);
  const [info, setInfo] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const card = useRef<HTMLElement>(null);
  // The action buttons are replaced as the state changes; the focus follows.
  useFocusRescue(card);

  const state = cardState(app, record, view.activity.kind !== 'idle', view.kept, listed, view.check);
  const check = view.check !== null && view.check !== 'verifying' ? view.check.state : null;

  // The error line is cleared whenever an action starts; the info line only
  // when an uninstall starts, so an earlier outcome stays after a reinstall.
  const startInstall = () => {
    // Shown unavailable while offline; a click there does nothing.
    if (!offline) void install();
  };

  async function uninstall() {
    setConfirming(false);
    dispatch({ type: 'began' });
    setInfo(null);
    try {
      const outcome = await removeApp(app.slug, app.name);
      setRecord(null);
      setInfo(outcomeText[outcome]);
      // The visible outcome line is read out where there is one.
      dispatch({ type: 'said', notice: outcomeText[outcome] ? null : notices.uninstalled(app.name) });
    } catch (e) {
      dispatch({ type: 'failed', error: failureMessage(e, texts.failedToUninstall) });
    }
  }

  // A damaged or missing file is said at once, beside its Repair or Reinstall.
  const alert = view.error ?? (state.kind === 'repair' && check ? fileStateText[check](app.name) : null);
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
        download={view}
        offline={offline}
        onInstall={startInstall}
        onOpen={() => void open()}
        onUninstall={() => setConfirming(true)}
        onVerify={record ? () => void verify() : undefined}
        onPause={state.kind === 'downloading' ? () => void stop(true) : undefined}
        onCancel={
          state.kind === 'downloading'
            ? () => void stop(false)
            : state.kind === 'paused'
              ? () => void discard()
              : undefined
        }
      />
      {alert && (
        <p className="app-card-error" role="alert">
          {alert}
        </p>
      )}
      {/* Always present, so that each change of its text is announced: the
          uninstall outcome line, a file found intact, and what only a screen
          reader needs. */}
      <div role="status">
        {info && <p className="app-card-info">{info}</p>}
        {check === 'intact' && state.kind === 'installed' && <p className="app-card-info">{fileStateText.intact(app.name)}</p>}
        <span className="visually-hidden">{spoken(app.name, view)}</span>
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
