import { useRef } from 'react';

import { Button } from '../../components/Button';
import { ErrorBoundary } from '../../components/ErrorBoundary';
import { useFocusOnArrival } from '../../components/useFocusOnArrival';
import { useFocusRescue } from '../../components/useFocusRescue';
import { appKey } from '../../lib/records';
import type { AppRecord } from '../../lib/types';
import { AppCard } from './AppCard';
import './cataloguePage.css';

export interface CataloguePageProps {
  heading: string;
  apps: readonly AppRecord[];
  loading: boolean;
  // The failure's message; an empty message shows no line at all.
  error: string | null;
  // Catalogue entries left out because no card could be drawn from them.
  skipped: number;
  onRetry: () => void;
  // The error is the service refusing the read for want of a session: the
  // page then offers this ("Sign in again") in place of Try again.
  refused?: boolean;
  onSignInAgain?: () => void;
  emptyText: string;
  // Installed apps the catalogue does not list, drawn after the others with
  // only Open and Uninstall.
  unlisted?: readonly AppRecord[];
  // Whether a catalogue is known at all: then an unlisted app has been
  // withdrawn, and its card says so.
  catalogueKnown?: boolean;
  // Set while the service cannot be used: the cards show what needs it as
  // unavailable.
  offline?: boolean;
}

// A card that fails to draw leaves a small card with a failure text in its
// place, and a way to draw it again; the other cards stay.
function FailedCard({ name, onRetry }: { name: string; onRetry: () => void }) {
  return (
    <article className="app-card app-card-failed" aria-label={name}>
      <p className="app-card-error" role="alert">
        This app could not be shown.
      </p>
      <Button compact variant="secondary" className="app-card-retry" onClick={onRetry}>
        Try again
      </Button>
    </article>
  );
}

const skippedText = (n: number) => (n === 1 ? '1 catalogue entry could not be shown.' : `${n} catalogue entries could not be shown.`);

// A refusal for want of a session ("Not signed in") would come back on every
// try, so it offers to sign in again instead.
function Failure({ text, onRetry, onSignInAgain }: { text: string; onRetry: () => void; onSignInAgain?: () => void }) {
  return (
    <div className="catalogue-failure">
      {text && (
        <p className="catalogue-error" role="alert">
          {text}
        </p>
      )}
      {onSignInAgain ? (
        <Button compact onClick={onSignInAgain}>
          Sign in again
        </Button>
      ) : (
        <Button compact variant="secondary" onClick={onRetry}>
          Try again
        </Button>
      )}
    </div>
  );
}

export function CataloguePage({
  heading,
  apps,
  loading,
  error,
  skipped,
  onRetry,
  refused = false,
  onSignInAgain,
  emptyText,
  unlisted = [],
  catalogueKnown = true,
  offline = false,
}: CataloguePageProps) {
  const section = useRef<HTMLElement>(null);
  const title = useRef<HTMLHeadingElement>(null);
  // The heading takes the focus when the shell first shows (after sign-in)
  // and when "Try again" gives way to "Loading…".
  useFocusOnArrival(title);
  useFocusRescue(section);

  // Every entry unreadable is a failed answer, not an empty catalogue.
  const nothingReadable = !loading && error === null && apps.length === 0 && unlisted.length === 0 && skipped > 0;
  let body;
  if (loading) body = null;
  else if (error !== null)
    body = <Failure text={error} onRetry={onRetry} onSignInAgain={refused ? onSignInAgain : undefined} />;
  else if (nothingReadable) body = <Failure text={skippedText(skipped)} onRetry={onRetry} />;
  else if (apps.length === 0 && unlisted.length === 0) body = <div className="catalogue-empty">{emptyText}</div>;
  else {
    body = (
      <div className="catalogue-grid">
        {apps.map((app, index) => (
          <ErrorBoundary key={appKey(app)} fallback={(retry) => <FailedCard name={app.name} onRetry={retry} />}>
            <AppCard app={app} index={index} offline={offline} />
          </ErrorBoundary>
        ))}
        {unlisted.map((app, n) => (
          <ErrorBoundary key={`unlisted:${app.slug}`} fallback={(retry) => <FailedCard name={app.name} onRetry={retry} />}>
            <AppCard app={app} index={apps.length + n} offline={offline} listed={false} withdrawn={catalogueKnown} />
          </ErrorBoundary>
        ))}
      </div>
    );
  }
  // "Loading…" and the count of entries left out are announced: the region
  // is there from the start, and only its text changes.
  let notice = '';
  if (loading) notice = 'Loading…';
  else if (error === null && !nothingReadable && skipped > 0) notice = skippedText(skipped);
  return (
    <section ref={section} aria-labelledby={titleId(heading)}>
      <h1 ref={title} id={titleId(heading)} className="catalogue-heading" tabIndex={-1}>
        {heading}
      </h1>
      {body}
      <div role="status" className={loading ? 'catalogue-status' : 'catalogue-skipped'}>
        {notice}
      </div>
    </section>
  );
}

const titleId = (heading: string) => `catalogue-title-${heading.replace(/\W+/g, '-').toLowerCase()}`;
