import { useId } from 'react';

import { Button, TextButton } from '../../components/Button';
import { ProgressBar } from '../../components/ProgressBar';
import type { CardState } from './cardState';
import { bytesText, downloadingText, queuedText, reconnectingText, resumeText, speedText, texts, timeLeftText } from './cardTexts';
import { secondsLeft, speedOf, type DownloadView } from './downloadReducer';

interface ActionAreaProps {
  state: CardState;
  // The download's bar and lines, its stop asked for and the file check.
  download: DownloadView;
  // Set while the service cannot be used: what needs it (install, update,
  // resume, repair) is shown unavailable with the reason; the rest works.
  offline?: boolean;
  onInstall: () => void;
  onOpen: () => void;
  onUninstall: () => void;
  onVerify?: () => void;
  onPause?: () => void;
  onCancel?: () => void;
}

// The lines under a download's bar: what it does now, then (while data
// flows) the bytes done of the total with the speed, and the time left once
// it is a useful guess.
function downloadLines(download: DownloadView): string[] {
  const { activity } = download;
  if (activity.kind === 'queued') return [queuedText(activity.position)];
  if (activity.kind === 'running' && activity.reconnecting) {
    return [reconnectingText(activity.reconnecting.attempt, activity.reconnecting.tries)];
  }
  const lines = [downloadingText(download.pct)];
  if (activity.kind !== 'running' || (download.downloaded === 0 && download.total === 0)) return lines;
  const speed = speedOf(download);
  lines.push(speed === null ? bytesText(download.downloaded, download.total) : `${bytesText(download.downloaded, download.total)} · ${speedText(speed)}`);
  const left = secondsLeft(download);
  if (left !== null) lines.push(timeLeftText(left));
  return lines;
}

function Padlock() {
  return (
    <svg width="12" height="12" viewBox="0 0 12 12" fill="none" aria-hidden="true">
      <rect x="2" y="5.5" width="8" height="5.5" rx="1.2" stroke="currentColor" strokeWidth="1.2" />
      <path d="M4 5.5V4a2 2 0 0 1 4 0v1.5" stroke="currentColor" strokeWidth="1.2" />
    </svg>
  );
}

export function ActionArea({
  state,
  download,
  offline = false,
  onInstall,
  onOpen,
  onUninstall,
  onVerify,
  onPause,
  onCancel,
}: ActionAreaProps) {
  const reasonId = useId();
  // An action that needs the service, while it cannot be used: still in the
  // tab order and named, but unavailable, and described by the reason.
  const unavailable = (label: string, what: string) => (
    <>
      <Button compact block aria-disabled="true" aria-describedby={reasonId}>
        {label}
      </Button>
      <p id={reasonId} className="offline-reason">
        {what} needs the Corvane service, which is not answering.
      </p>
    </>
  );
  const verifying = download.check === 'verifying';
  const uninstallLink = (
    <TextButton className="uninstall-link" onClick={onUninstall}>
      Uninstall
    </TextButton>
  );
  const installedActions = (
    <>
      <Button variant="secondary" compact block onClick={onOpen}>
        Open
      </Button>
      <div className="card-links">
        {onVerify && (
          // Keeps the focus while it waits, and says what it does.
          <TextButton className="uninstall-link verify-link" aria-disabled={verifying ? 'true' : undefined} onClick={onVerify}>
            {verifying ? texts.verifying : texts.verify}
          </TextButton>
        )}
        {uninstallLink}
      </div>
    </>
  );
  // Pause and Cancel stay in place (and keep the focus) once pressed, shown
  // unavailable until the download has ended.
  const stopping = download.stopping !== null ? 'true' : undefined;
  switch (state.kind) {
    case 'unlisted':
      return <div className="coming-soon">Not installed</div>;
    case 'coming-soon':
      return (
        <div className="coming-soon">
          <Padlock />
          Coming soon
        </div>
      );
    case 'downloading':
      return (
        <div className="download">
          <ProgressBar className="download-track" label="Download progress" percent={download.pct} focusable />
          {downloadLines(download).map((line, n) => (
            <div key={n} className={n === 0 ? 'download-text' : 'download-detail'}>
              {line}
            </div>
          ))}
          {(onPause || onCancel) && (
            <div className="download-controls">
              {onPause && download.activity.kind !== 'queued' && (
                <Button variant="secondary" compact aria-disabled={stopping} onClick={onPause}>
                  Pause
                </Button>
              )}
              {onCancel && (
                <Button variant="secondary" compact aria-disabled={stopping} onClick={onCancel}>
                  Cancel
                </Button>
              )}
            </div>
          )}
        </div>
      );
    case 'paused':
      return (
        <div className="paused">
          <div className="download-text paused-text">{texts.pausedLine}</div>
          {offline ? (
            unavailable(resumeText(state.pct), 'Resuming the download')
          ) : (
            <Button compact block onClick={onInstall}>
              {resumeText(state.pct)}
            </Button>
          )}
          {onCancel && (
            <TextButton className="uninstall-link" onClick={onCancel}>
              Cancel download
            </TextButton>
          )}
        </div>
      );
    case 'installed':
      return <div className="installed">{installedActions}</div>;
    case 'repair':
      return (
        <div className="installed">
          {offline ? (
            unavailable(state.label, state.label === texts.repair ? 'Repairing the app' : 'Reinstalling the app')
          ) : (
            <Button compact block onClick={onInstall}>
              {state.label}
            </Button>
          )}
          {uninstallLink}
        </div>
      );
    case 'update':
      // Offline, the installed version still opens and uninstalls.
      if (offline) {
        return (
          <div className="installed">
            {installedActions}
            <p className="offline-reason">Update to {state.version} needs the Corvane service, which is not answering.</p>
          </div>
        );
      }
      return (
        <Button compact block onClick={onInstall}>
          Update to {state.version}
        </Button>
      );
    case 'not-installed':
      if (offline) return <div className="unavailable">{unavailable('Install', 'Installing')}</div>;
      return (
        <Button compact block onClick={onInstall}>
          Install
        </Button>
      );
  }
}
