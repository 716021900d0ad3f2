import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';

import { useModal } from '../../components/useModal';
import { fetchChangelog, type ChangelogEntry } from './api/changelog';
import { getVersion } from './api/runningVersion';
import { ChangelogTimeline } from './ChangelogTimeline';
import '../../components/dialog.css';
import './updates.css';

type Body = { kind: 'loading' } | { kind: 'failed' } | { kind: 'ready'; entries: ChangelogEntry[] };

// Created anew each time it opens; fetches the changelog and the running
// version afresh, and drops answers that arrive after it has closed. A modal:
// the Escape key closes it too.
export function WhatsNewDialog({ onClose }: { onClose: () => void }) {
  const [body, setBody] = useState<Body>({ kind: 'loading' });
  const [currentVersion, setCurrentVersion] = useState<string | null>(null);
  const card = useRef<HTMLDivElement>(null);
  useModal(card, onClose);

  useEffect(() => {
    let open = true;
    fetchChangelog().then(
      (entries) => open && setBody({ kind: 'ready', entries }),
      () => open && setBody({ kind: 'failed' }),
    );
    getVersion().then(
      (version) => open && typeof version === 'string' && setCurrentVersion(version),
      () => undefined,
    );
    return () => {
      open = false;
    };
  }, []);

  return createPortal(
    <div
      className="dialog-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div ref={card} className="whats-new-card" role="dialog" aria-modal="true" aria-labelledby="whats-new-title" tabIndex={-1}>
        <div className="whats-new-header">
          <h2 id="whats-new-title" className="whats-new-title">
            What's new
          </h2>
          <button type="button" className="whats-new-close" aria-label="Close" onClick={onClose}>
            ×
          </button>
        </div>
        {/* A named region that takes the focus, so that a long changelog can
            be scrolled with the keyboard. */}
        <div className="whats-new-body" role="region" aria-label="Changes by version" tabIndex={0}>
          <div role="status">
            {body.kind === 'failed' && (
              <p className="whats-new-note">Couldn't load the changelog — check your connection.</p>
            )}
            {body.kind === 'loading' && <p className="whats-new-note">Loading…</p>}
          </div>
          {body.kind === 'ready' && <ChangelogTimeline entries={body.entries} currentVersion={currentVersion} />}
        </div>
      </div>
    </div>,
    document.body,
  );
}
