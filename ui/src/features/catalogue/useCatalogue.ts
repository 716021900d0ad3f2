import { useEffect, useRef, useState } from 'react';

import { failureMessage, isSessionRefused } from '../../lib/errors';
import type { CatalogueReading } from '../../lib/records';
import type { AppRecord } from '../../lib/types';
import { fetchCatalogue, isUnreachable } from './api/catalogue';
import { readInstallRecord } from './installRecord';
import { keepCatalogue, readKeptCatalogue, type KeptCatalogue } from './keptCatalogue';
import { watchForReconnect, type Reconnector } from './reconnect';

const UNREADABLE_CATALOGUE = 'The service sent a catalogue that Corvane cannot read.';

// The service could not be used, and the page works from what it kept.
export interface Outage {
  // No answer at all (offline, the service stopped), as opposed to a failing
  // answer.
  unreachable: boolean;
  // The failure's own text.
  message: string;
  // The last time the service sent the catalogue (ISO 8601), or when this
  // page first failed to reach it when it never has.
  since: string;
}

export interface Catalogue extends CatalogueReading {
  loading: boolean;
  // The failure's message, when nothing kept can stand in for the catalogue;
  // an empty message shows no line at all.
  error: string | null;
  // The error is the service refusing the read for want of a session ("Not
  // signed in"): trying again cannot help, signing in again can.
  refused: boolean;
  // Set while the service cannot be used: the apps are then the kept ones,
  // and installing waits.
  outage: Outage | null;
  // Entries of installed apps that the catalogue no longer lists, as it last
  // listed them.
  retired: AppRecord[];
  // Whether any catalogue is known (read now or kept): an installed app
  // missing from it has been withdrawn.
  known: boolean;
  // Counts the times the service answered again after failing, so that
  // others can ask it again too.
  returns: number;
  // Asks for the catalogue again (the pages' "Try again").
  retry: () => void;
}

interface Failure {
  unreachable: boolean;
  refused: boolean;
  message: string;
  at: string;
}

const isInstalled = (slug: string) => readInstallRecord(slug) !== null;

// The catalogue for as long as the caller lives: asked for once, and again on
// each retry; an answer for an earlier ask that arrives late is dropped. Until
// an answer has been read the last one read stays. Each catalogue read is
// kept for starts without the service; while the service cannot be used the
// kept one is shown, and the read is tried again (reconnect.ts) until the
// service answers.
export function useCatalogue(): Catalogue {
  const [kept, setKept] = useState<KeptCatalogue | null>(readKeptCatalogue);
  const [reading, setReading] = useState<CatalogueReading | null>(null);
  const [failure, setFailure] = useState<Failure | null>(null);
  const [pending, setPending] = useState(true);
  const [attempt, setAttempt] = useState(0);
  const [returns, setReturns] = useState(0);
  const failing = useRef(false);
  const reconnector = useRef<Reconnector | null>(null);

  useEffect(() => {
    const watcher = watchForReconnect(() => setAttempt((n) => n + 1));
    reconnector.current = watcher;
    return () => watcher.stop();
  }, []);

  useEffect(() => {
    let live = true;
    setPending(true);
    const failed = (unreachable: boolean, message: string, refused = false) => {
      setFailure((before) => ({ unreachable, refused, message, at: before?.at ?? new Date().toISOString() }));
      failing.current = true;
      reconnector.current?.failed();
    };
    fetchCatalogue()
      .then((answer) => {
        // An answer without an apps list is a failure, with Try again;
        // entries a card cannot be drawn from are left out and counted.
        if (!live) return;
        if (!answer) return failed(false, UNREADABLE_CATALOGUE);
        setReading(answer);
        setKept(keepCatalogue(answer.apps, new Date(), isInstalled));
        setFailure(null);
        if (failing.current) setReturns((n) => n + 1);
        failing.current = false;
        reconnector.current?.succeeded();
      })
      .catch((e: unknown) => {
        if (live) failed(isUnreachable(e), failureMessage(e, 'Failed to load'), isSessionRefused(e));
      })
      .finally(() => {
        if (live) setPending(false);
      });
    return () => {
      live = false;
    };
  }, [attempt]);

  const retry = () => setAttempt((n) => n + 1);
  // With no failure, the answer read (or none yet: loading).
  if (!failure) {
    return {
      apps: reading?.apps ?? [],
      skipped: reading?.skipped ?? 0,
      loading: pending && !reading,
      error: null,
      refused: false,
      outage: null,
      retired: kept?.retired ?? [],
      known: reading !== null,
      returns,
      retry,
    };
  }
  // A failure: the kept catalogue stands in where there is one. Without one,
  // an unanswered read still counts as an outage (My apps lists what is
  // installed), and a failing answer shows as an error with Try again. A
  // refusal for want of a session is no outage: the service answered, and
  // only signing in again brings the catalogue back, so it shows as an error
  // offering that, kept catalogue or not.
  const outage = !failure.refused && (kept !== null || failure.unreachable);
  return {
    apps: kept?.apps ?? [],
    skipped: 0,
    loading: pending && !outage,
    error: outage ? null : failure.message,
    refused: failure.refused,
    outage: outage ? { unreachable: failure.unreachable, message: failure.message, since: kept?.readAt ?? failure.at } : null,
    retired: kept?.retired ?? [],
    known: kept !== null,
    returns,
    retry,
  };
}
