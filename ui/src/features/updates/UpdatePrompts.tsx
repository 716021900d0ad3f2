import type { UpdateOffer } from './updateOffer';
import './updates.css';

export interface UpdatePromptProps {
  offer: UpdateOffer;
  onInstall: () => void;
}

const label = (offer: UpdateOffer, idle: string) => (offer.installing ? 'Updating…' : idle);

// An optional update: a row above the page that stays while the shell lives.
export function UpdateBanner({ offer, onInstall }: UpdatePromptProps) {
  return (
    <div className="update-banner" role="status">
      <span className="update-banner-text">Corvane {offer.version} is available.</span>
      <button type="button" className="update-banner-button" disabled={offer.installing} onClick={onInstall}>
        {label(offer, 'Install & restart')}
      </button>
    </div>
  );
}

// A required update covers the whole window, above every other layer, and can
// only be answered by updating: no close button, clicks outside do nothing.
export function UpdateRequiredOverlay({ offer, onInstall }: UpdatePromptProps) {
  return (
    <div className="update-overlay">
      <div className="update-overlay-card" role="alertdialog" aria-modal="true" aria-labelledby="update-required-title">
        <h2 id="update-required-title" className="update-overlay-title">
          Update required
        </h2>
        <p className="update-overlay-text">
          Corvane {offer.version} is required to continue. The launcher will close, update, and reopen automatically.
        </p>
        <button type="button" className="update-overlay-button" disabled={offer.installing} onClick={onInstall}>
          {label(offer, 'Update now')}
        </button>
      </div>
    </div>
  );
}
