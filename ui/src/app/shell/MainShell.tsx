import { useEffect, useState } from 'react';

import { ErrorBoundary } from '../../components/ErrorBoundary';
import { FailureNotice } from '../../components/FailureNotice';
import { fetchApps } from '../../lib/api';
import { failureMessage } from '../../lib/errors';
import { getVersion } from '../../lib/host';
import { readCatalogue, type CatalogueReading } from '../../lib/records';
import { AccountPage } from '../../features/account';
import { CataloguePage, readInstallRecord } from '../../features/catalogue';
import { PlansPage } from '../../features/plans';
import { useAuth } from '../../features/session';
import { UpdateBanner, UpdateRequiredOverlay, useUpdateOffer, WhatsNewDialog } from '../../features/updates';
import { NAV_ENTRIES, type NavKey } from './navigation';
import { Sidebar } from './Sidebar';
import './shell.css';

const PAGE_NAMES = Object.fromEntries(NAV_ENTRIES.map((entry) => [entry.key, entry.label])) as Record<NavKey, string>;

const UNREADABLE_CATALOGUE = 'The service sent a catalogue that Corvane cannot read.';

// The signed-in window: sidebar, the chosen page, and the update prompts. The
// version and the update offer are asked for once per shell; the catalogue
// too, and again when the user tries again after a failure. A page that
// fails to draw shows a failure text in its place; the sidebar stays.
export function MainShell() {
  const { user, logout } = useAuth();
  const [page, setPage] = useState<NavKey>('discover');
  const [version, setVersion] = useState('');
  const [whatsNewOpen, setWhatsNewOpen] = useState(false);
  const [catalogue, setCatalogue] = useState<CatalogueReading>({ apps: [], skipped: 0 });
  const [catalogueLoading, setCatalogueLoading] = useState(true);
  const [catalogueError, setCatalogueError] = useState<string | null>(null);
  const [catalogueAttempt, setCatalogueAttempt] = useState(0);
  const { offer, install } = useUpdateOffer();

  useEffect(() => {
    let live = true;
    setCatalogueLoading(true);
    setCatalogueError(null);
    fetchApps()
      .then((answer) => {
        // An answer without an apps list is a failure, with Try again;
        // entries a card cannot be drawn from are left out and counted.
        if (!live) return;
        const reading = readCatalogue(answer);
        if (reading) setCatalogue(reading);
        else setCatalogueError(UNREADABLE_CATALOGUE);
      })
      .catch((failure: unknown) => {
        if (live) setCatalogueError(failureMessage(failure, 'Failed to load'));
      })
      .finally(() => {
        if (live) setCatalogueLoading(false);
      });
    return () => {
      live = false;
    };
  }, [catalogueAttempt]);

  useEffect(() => {
    let live = true;
    getVersion()
      .then((v) => {
        if (live && typeof v === 'string') setVersion(v);
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);

  // Read on every drawing of the shell, so that My apps follows the install
  // records as they stood when the shell was last drawn.
  const { apps, skipped } = catalogue;
  const installed = page === 'myapps' ? apps.filter((app) => readInstallRecord(app.slug) !== null) : apps;

  let content;
  if (page === 'discover' || page === 'myapps') {
    const mine = page === 'myapps';
    content = (
      <CataloguePage
        heading={mine ? 'My apps' : 'All apps'}
        apps={installed}
        loading={catalogueLoading}
        error={catalogueError}
        skipped={mine ? 0 : skipped}
        onRetry={() => setCatalogueAttempt((n) => n + 1)}
        emptyText={mine ? 'No installed apps yet.' : 'No apps published yet.'}
      />
    );
  } else if (page === 'plans') content = <PlansPage />;
  else content = <AccountPage email={user?.email ?? ''} onSignOut={logout} />;

  return (
    <div className="shell">
      <Sidebar page={page} onNavigate={setPage} email={user?.email ?? ''} version={version} onWhatsNew={() => setWhatsNewOpen(true)} />
      {/* Focusable, so that a long page can be scrolled with the keyboard,
          and named for it. */}
      <main className="shell-main" tabIndex={0} aria-label={PAGE_NAMES[page]}>
        {offer && !offer.mandatory && <UpdateBanner offer={offer} onInstall={install} />}
        <ErrorBoundary
          resetKey={page}
          fallback={(retry) => (
            <>
              <h1 className="visually-hidden">{PAGE_NAMES[page]}</h1>
              <FailureNotice text="This page could not be shown." onRetry={retry} onSignOut={logout} />
            </>
          )}
        >
          {content}
        </ErrorBoundary>
      </main>
      {whatsNewOpen && <WhatsNewDialog onClose={() => setWhatsNewOpen(false)} />}
      {offer?.mandatory && <UpdateRequiredOverlay offer={offer} onInstall={install} />}
    </div>
  );
}
