import { useId } from 'react';

import { Button, TextButton } from '../../components/Button';
import { ProgressBar } from '../../components/ProgressBar';
import type { CardState } from './cardState';

interface ActionAreaProps {
  state: CardState;
  progress: number;
  // Set while a cut transfer waits to try again: "Reconnecting…" replaces the percentage.
  reconnecting?: { attempt: number; tries: number } | null;
  // Set while a pause or cancel asked for has not ended the download yet.
  stopping?: boolean;
  // Set while the service cannot be used: what needs it (install, update,
  // resume) is shown unavailable with the reason; the rest works.
  offline?: boolean;
  onInstall: () => void;
  onOpen: () => void;
  onUninstall: () => void;
  onPause?: () => void;
  onCancel?: () => void;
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
  progress,
  reconnecting = null,
  stopping = false,
  offline = false,
  onInstall,
  onOpen,
  onUninstall,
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
  const installedActions = (
    <>
      <Button variant="secondary" compact block onClick={onOpen}>
        Open
      </Button>
      <TextButton className="uninstall-link" onClick={onUninstall}>
        Uninstall
      </TextButton>
    </>
  );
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
          <ProgressBar className="download-track" label="Download progress" percent={progress} focusable />
          <div className="download-text">
            {reconnecting
              ? `Reconnecting… (try ${reconnecting.attempt} of ${reconnecting.tries})`
              : `Downloading ${progress}%`}
          </div>
          {(onPause || onCancel) && (
            <div className="download-controls">
              {onPause && (
                <Button variant="secondary" compact disabled={stopping} onClick={onPause}>
                  Pause
                </Button>
              )}
              {onCancel && (
                <Button variant="secondary" compact disabled={stopping} onClick={onCancel}>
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
          {offline ? (
            unavailable(`Resume ${state.pct}%`, 'Resuming the download')
          ) : (
            <Button compact block onClick={onInstall}>
              Resume {state.pct}%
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
