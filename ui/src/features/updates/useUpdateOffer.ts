import { useCallback, useEffect, useRef, useState } from 'react';

import { failureMessage } from '../../lib/errors';
import { fetchUpdateOffer, installOfferedUpdate, type UpdateOffer } from './updateOffer';

export type { UpdateOffer } from './updateOffer';

// The host rejects with its error text; anything else is read as a failure.
function installFailureText(failure: unknown): string {
  const text = typeof failure === 'string' ? failure : failureMessage(failure, '');
  return text.trim() !== '' ? text : 'The update could not be installed.';
}

// Runs the update check once per shell, and again whenever `recheck`
// changes (the service answered again after an outage), and offers the
// install action. An answer that arrives after the shell has gone, or after a
// newer check started, is dropped.
export function useUpdateOffer(recheck: unknown = null): { offer: UpdateOffer | null; install: () => void } {
  const [offer, setOffer] = useState<UpdateOffer | null>(null);
  const offerRef = useRef<UpdateOffer | null>(null);
  const busy = useRef(false);
  const alive = useRef(true);

  const show = useCallback((next: UpdateOffer | null) => {
    offerRef.current = next;
    if (alive.current) setOffer(next);
  }, []);

  useEffect(() => {
    alive.current = true;
    let current = true;
    void fetchUpdateOffer().then((found) => {
      // An install under way keeps the offer it installs.
      if (current && !busy.current) show(found);
    });
    return () => {
      current = false;
      alive.current = false;
    };
  }, [show, recheck]);

  // One install at a time: the button is disabled from the first click, and
  // the flag also stops a second click that lands before the redraw.
  const install = useCallback(() => {
    const current = offerRef.current;
    if (!current || busy.current) return;
    busy.current = true;
    show({ ...current, installing: true, failure: null });
    let failure: string | null = null;
    installOfferedUpdate()
      .catch((reason: unknown) => {
        failure = installFailureText(reason);
      })
      .finally(() => {
        busy.current = false;
        if (offerRef.current) show({ ...offerRef.current, installing: false, failure });
      });
  }, [show]);

  return { offer, install };
}
