import { useState } from 'react';

import { ErrorBoundary } from '../../components/ErrorBoundary';
import { FailureNotice } from '../../components/FailureNotice';
import { AccountPage, useDownloadLimit } from '../../features/account';
import { CataloguePage, installedApps, OfflineBanner, useCatalogue } from '../../features/catalogue';
import { PlansPage } from '../../features/plans';
import { useAuth } from '../../features/session';
import {
  UpdateBanner,
  UpdateRequiredOverlay,
  useRunningVersion,
  useUpdateOffer,
  WhatsNewDialog,
} from '../../features/updates';
import { NAV_ENTRIES, type NavKey } from './navigation';
import { Sidebar } from './Sidebar';
import './shell.css';

const PAGE_NAMES = Object.fromEntries(NAV_ENTRIES.map((entry) => [entry.key, entry.label])) as Record<NavKey, string>;

// The signed-in window: sidebar, the chosen page, and the update prompts. The
// shell composes features and calls neither the service nor the host itself:
// the catalogue, the running version and the update offer are each asked for
// once per shell by their feature's hook (the catalogue again when the user
// tries again after a failure, or when the service answers again after an
// outage; the update check then too), so that both catalogue pages share one
// answer. The download speed limit is handed to the host once per shell too
// (the host keeps it in memory only), and again when the user changes it. While the service cannot be used, a banner above every page says
// so. A page that fails to draw shows a failure text in its place; the
// sidebar stays.
export function MainShell() {
  const { user, signOut, signInAgain } = useAuth();
  const [page, setPage] = useState<NavKey>('catalogue');
  const [whatsNewOpen, setWhatsNewOpen] = useState(false);
  const catalogue = useCatalogue();
  const { offer, install } = useUpdateOffer(catalogue.returns);
  const version = useRunningVersion();
  const downloadLimit = useDownloadLimit();

  // Read on every drawing of the shell, so that My apps follows the install
  // records as they stood when the shell was last drawn: every installed
  // app, the ones the catalogue no longer lists included.
  const { apps, skipped, outage } = catalogue;
  const mine = page === 'myapps';
  const installed = mine ? installedApps(apps, catalogue.retired) : { listed: apps, unlisted: [] };

  let content;
  if (page === 'catalogue' || mine) {
    let emptyText = mine ? 'No installed apps yet.' : 'No apps published yet.';
    if (!mine && outage && !catalogue.known) emptyText = 'The catalogue shows once the Corvane service answers.';
    content = (
      <CataloguePage
        heading={mine ? 'My apps' : 'All apps'}
        apps={installed.listed}
        unlisted={installed.unlisted}
        catalogueKnown={catalogue.known}
        offline={outage !== null}
        loading={catalogue.loading}
        error={catalogue.error}
        skipped={mine ? 0 : skipped}
        onRetry={catalogue.retry}
        refused={catalogue.refused}
        onSignInAgain={signInAgain}
        emptyText={emptyText}
      />
    );
  } else if (page === 'plans') content = <PlansPage onSignInAgain={signInAgain} />;
  else content = <AccountPage email={user?.email ?? ''} onSignOut={signOut} onSignInAgain={signInAgain} downloadLimit={downloadLimit} />;

  return (
    <div className="shell">
      <Sidebar page={page} onNavigate={setPage} email={user?.email ?? ''} version={version} onWhatsNew={() => setWhatsNewOpen(true)} />
      {/* Focusable, so that a long page can be scrolled with the keyboard,
          and named for it. */}
      <main className="shell-main" tabIndex={0} aria-label={PAGE_NAMES[page]}>
        <OfflineBanner outage={outage} onRetry={catalogue.retry} />
        {offer && !offer.mandatory && <UpdateBanner offer={offer} onInstall={install} />}
        <ErrorBoundary
          resetKey={page}
          fallback={(retry) => (
            <>
              <h1 className="visually-hidden">{PAGE_NAMES[page]}</h1>
              <FailureNotice text="This page could not be shown." onRetry={retry} onSignOut={signOut} />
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
