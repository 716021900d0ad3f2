import { useState } from 'react';

import { ConfirmDialog } from '../../components/ConfirmDialog';
import { failureMessage } from '../../lib/errors';
import { throttleLatest } from '../../lib/throttle';
import type { AppRecord } from '../../lib/types';
import { ActionArea } from './ActionArea';
import { installApp, openApp, removeApp, type RemoveOutcome } from './actions';
import { AppIcon } from './AppIcon';
import { cardState, cardSubtitle } from './cardState';
import { readInstallRecord, type InstallRecord } from './installRecord';
import { useResumedInstall } from './resumedInstall';
import './catalogue.css';

export interface AppCardProps {
  app: AppRecord;
  // Position in the list shown, counting from 0; selects the tile colour.
  index: number;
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

export function AppCard({ app, index }: AppCardProps) {
  const [record, setRecord] = useState<InstallRecord | null>(() => readInstallRecord(app.slug));
  const [downloading, setDownloading] = useState(false);
  const [progress, setProgress] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);

  const resuming = useResumedInstall(app.slug, {
    progress: (pct) => setProgress(clampPercent(pct)),
    finished: setRecord,
    failed: () => setError('Install failed'),
  });
  const state = cardState(app, record, downloading || resuming);

  // The error line is cleared whenever an action starts; the info line only
  // when an uninstall starts, so an earlier outcome stays after a reinstall.
  async function install() {
    setError(null);
    setDownloading(true);
    setProgress(0);
    const shown = throttleLatest(PROGRESS_REDRAW_MS, setProgress);
    try {
      setRecord(await installApp(app.slug, (pct) => shown.push(clampPercent(pct))));
    } catch (e) {
      setError(failureMessage(e, 'Install failed'));
    } finally {
      shown.cancel();
      setDownloading(false);
    }
  }

  async function open() {
    setError(null);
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
    try {
      const outcome = await removeApp(app.slug, app.name);
      setRecord(null);
      setInfo(outcomeText[outcome]);
    } catch (e) {
      setError(failureMessage(e, 'Failed to uninstall'));
    }
  }

  return (
    <article className="app-card" aria-label={app.name}>
      <div className="app-card-top">
        <AppIcon name={app.name} iconUrl={app.iconUrl} index={index} />
        <div className="app-card-titles">
          <div className="app-card-name">{app.name}</div>
          <div className="app-card-subtitle">{cardSubtitle(app, record)}</div>
        </div>
      </div>
      <ActionArea
        state={state}
        progress={progress}
        onInstall={() => void install()}
        onOpen={() => void open()}
        onUninstall={() => setConfirming(true)}
      />
      {error && (
        <p className="app-card-error" role="alert">
          {error}
        </p>
      )}
      {info && <p className="app-card-info">{info}</p>}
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
