import { AppCard } from '../catalogue/AppCard';
import type { AppRecord } from '../../lib/types';

export interface CataloguePageProps {
  heading: string;
  apps: readonly AppRecord[];
  loading: boolean;
  // The failure's message; an empty message shows no line at all.
  error: string | null;
  emptyText: string;
}

// An id may be a number or a text; keep 1 and "1" apart.
const cardKey = (app: AppRecord) => `${typeof app.id}:${String(app.id)}`;

export function CataloguePage({ heading, apps, loading, error, emptyText }: CataloguePageProps) {
  let body;
  if (loading) body = <p className="catalogue-status">Loading…</p>;
  else if (error !== null) body = error ? <p className="catalogue-error">{error}</p> : null;
  else if (apps.length === 0) body = <div className="catalogue-empty">{emptyText}</div>;
  else {
    body = (
      <div className="catalogue-grid">
        {apps.map((app, index) => (
          <AppCard key={cardKey(app)} app={app} index={index} />
        ))}
      </div>
    );
  }
  return (
    <section>
      <h1 className="catalogue-heading">{heading}</h1>
      {body}
    </section>
  );
}
