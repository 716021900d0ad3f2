import { useEffect, useState } from 'react';

import { failureMessage } from '../../lib/errors';
import type { CatalogueReading } from '../../lib/records';
import { fetchCatalogue } from './api/catalogue';

const UNREADABLE_CATALOGUE = 'The service sent a catalogue that Corvane cannot read.';

export interface Catalogue extends CatalogueReading {
  loading: boolean;
  // The failure's message; an empty message shows no line at all.
  error: string | null;
  // Asks for the catalogue again (the pages' "Try again").
  retry: () => void;
}

// The catalogue for as long as the caller lives: asked for once, and again on
// each retry; an answer for an earlier ask that arrives late is dropped. Until
// an answer has been read the last one read stays.
export function useCatalogue(): Catalogue {
  const [reading, setReading] = useState<CatalogueReading>({ apps: [], skipped: 0 });
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let live = true;
    setLoading(true);
    setError(null);
    fetchCatalogue()
      .then((answer) => {
        // An answer without an apps list is a failure, with Try again;
        // entries a card cannot be drawn from are left out and counted.
        if (!live) return;
        if (answer) setReading(answer);
        else setError(UNREADABLE_CATALOGUE);
      })
      .catch((failure: unknown) => {
        if (live) setError(failureMessage(failure, 'Failed to load'));
      })
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [attempt]);

  return { ...reading, loading, error, retry: () => setAttempt((n) => n + 1) };
}
