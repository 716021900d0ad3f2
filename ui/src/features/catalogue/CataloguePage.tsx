import { Button } from '../../components/Button';
import { ErrorBoundary } from '../../components/ErrorBoundary';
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
  emptyText: string;
}

// A card that fails to draw leaves a small card with a failure text in its
// place; the other cards stay.
function FailedCard({ name }: { name: string }) {
  return (
    <article className="app-card app-card-failed" aria-label={name}>
      <p className="app-card-error">This app could not be shown.</p>
    </article>
  );
}

const skippedText = (n: number) => (n === 1 ? '1 catalogue entry could not be shown.' : `${n} catalogue entries could not be shown.`);

export function CataloguePage({ heading, apps, loading, error, skipped, onRetry, emptyText }: CataloguePageProps) {
  let body;
  if (loading) body = <p className="catalogue-status">Loading…</p>;
  else if (error !== null) {
    body = (
      <div className="catalogue-failure">
        {error && (
          <p className="catalogue-error" role="alert">
            {error}
          </p>
        )}
        <Button compact variant="secondary" onClick={onRetry}>
          Try again
        </Button>
      </div>
    );
  }
  else if (apps.length === 0) body = <div className="catalogue-empty">{emptyText}</div>;
  else {
    body = (
      <div className="catalogue-grid">
        {apps.map((app, index) => (
          <ErrorBoundary key={appKey(app)} fallback={() => <FailedCard name={app.name} />}>
            <AppCard app={app} index={index} />
          </ErrorBoundary>
        ))}
      </div>
    );
  }
  return (
    <section>
      <h1 className="catalogue-heading">{heading}</h1>
      {body}
      {!loading && error === null && skipped > 0 && <p className="catalogue-skipped">{skippedText(skipped)}</p>}
    </section>
  );
}
