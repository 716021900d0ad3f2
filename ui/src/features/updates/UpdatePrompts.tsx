import { useEffect, useRef } from 'react';
import { createPortal } from 'react-dom';

import { useModal } from '../../components/useModal';
import type { UpdateOffer } from './updateOffer';
import './updates.css';

export interface UpdatePromptProps {
  offer: UpdateOffer;
  onInstall: () => void;
}

const label = (offer: UpdateOffer, idle: string) => (offer.installing ? 'Updating…' : idle);

// An optional update: a row above the page that stays while the shell lives.
// A failed install shows the host's text in the row; the button works again.
// While it waits the button stays focusable (aria-disabled), so that the focus
// stays on it. Only the texts are a status region: a screen reader reads the
// message and the failure, not the button's label with them.
export function UpdateBanner({ offer, onInstall }: UpdatePromptProps) {
  return (
    <div className="update-banner">
      <div className="update-banner-texts" role="status">
        <span className="update-banner-text">Corvane {offer.version} is available.</span>
        {offer.failure && <span className="update-failure">{offer.failure}</span>}
      </div>
      <button type="button" className="update-banner-button" aria-disabled={offer.installing || undefined} onClick={onInstall}>
        {label(offer, 'Install & restart')}
      </button>
    </div>
  );
}

// A required update covers the whole window, above every other layer, and can
// only be answered by updating: no close button, clicks outside and the
// Escape key do nothing, and everything behind it is inert. A failed install
// shows the host's text under "Update now", which stays usable for another
// try and takes the focus back.
export function UpdateRequiredOverlay({ offer, onInstall }: UpdatePromptProps) {
  const card = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  useModal(card);

  useEffect(() => {
    if (!offer.installing && !card.current?.contains(document.activeElement)) button.current?.focus();
  }, [offer.installing, offer.failure]);

  return createPortal(
    <div className="update-overlay">
      <div
        ref={card}
        className="update-overlay-card"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="update-required-title"
        aria-describedby="update-required-text"
        tabIndex={-1}
      >
        <h2 id="update-required-title" className="update-overlay-title">
          Update required
        </h2>
        <p id="update-required-text" className="update-overlay-text">
          Corvane {offer.version} is required to continue. The launcher will close, update, and reopen automatically.
        </p>
        <button
          ref={button}
          type="button"
          className="update-overlay-button"
          aria-disabled={offer.installing || undefined}
          onClick={onInstall}
        >
          {label(offer, 'Update now')}
        </button>
        {offer.failure && (
          <p className="update-failure update-overlay-failure" role="alert">
            {offer.failure}
          </p>
        )}
      </div>
    </div>,
    document.body,
  );
}
