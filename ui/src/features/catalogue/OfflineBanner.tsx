import { useLayoutEffect, useRef } from 'react';

import { Button } from '../../components/Button';
import { formatMoment } from '../../lib/format';
import type { Outage } from './useCatalogue';
import './offlineBanner.css';

export interface OfflineBannerProps {
  outage: Outage | null;
  onRetry: () => void;
}

// Says, above every page, that the service cannot be used and since when,
// what still works, and offers to try again. The status region is there
// before the banner's text, so that the change is announced.
export function OfflineBanner({ outage, onRetry }: OfflineBannerProps) {
  const since = outage ? formatMoment(outage.since) : '';
  // When the service answers, Try again goes with the banner; if it had the
  // focus, the page's heading takes it rather than the body.
  const retryFocused = useRef(false);
  useLayoutEffect(() => {
    if (outage || !retryFocused.current) return;
    retryFocused.current = false;
    if (document.activeElement && document.activeElement !== document.body) return;
    document.querySelector<HTMLElement>('main h1')?.focus();
  }, [outage]);
  return (
    <div className={outage ? 'offline-banner' : undefined}>
      <div role="status" className="offline-text">
        {outage && (
          <>
            <p className="offline-title">
              {outage.unreachable ? `Offline since ${since}` : `The Corvane service has not answered since ${since}`}
            </p>
            <p className="offline-detail">
              {outage.message} Installed apps open and uninstall as usual; installing and updating wait until the service
              answers.
            </p>
          </>
        )}
      </div>
      {outage && (
        <Button
          compact
          variant="secondary"
          className="offline-retry"
          onClick={onRetry}
          onFocus={() => (retryFocused.current = true)}
          onBlur={() => (retryFocused.current = false)}
        >
          Try again
        </Button>
      )}
    </div>
  );
}
