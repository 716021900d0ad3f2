import { useEffect, useState } from 'react';

import { fetchApps } from '../../lib/api';
import { failureMessage } from '../../lib/errors';
import { getVersion } from '../../lib/host';
import type { AppRecord } from '../../lib/types';
import { AccountPage } from '../account/AccountPage';
import { readInstallRecord } from '../catalogue/installRecord';
import { PlansPage } from '../plans/PlansPage';
import { UpdateBanner, UpdateRequiredOverlay, useUpdateOffer, WhatsNewDialog } from '../updates';
import { useAuth } from '../session';
import { CataloguePage } from './CataloguePage';
import type { NavKey } from './navigation';
import { Sidebar } from './Sidebar';
import './shell.css';

// The signed-in window: sidebar, the chosen page, and the update prompts. The
// catalogue, the version and the update offer are asked for once per shell.
export function MainShell() {
  const { user } = useAuth();
  const [page, setPage] = useState<NavKey>('discover');
  const [version, setVersion] = useState('');
  const [whatsNewOpen, setWhatsNewOpen] = useState(false);
  const [apps, setApps] = useState<AppRecord[]>([]);
  const [catalogueLoading, setCatalogueLoading] = useState(true);
  const [catalogueError, setCatalogueError] = useState<string | null>(null);
  const { offer, install } = useUpdateOffer();

  useEffect(() => {
    let live = true;
    setCatalogueLoading(true);
    setCatalogueError(null);
    fetchApps()
      .then((answer) => {
        // A successful answer without an apps list is an empty catalogue.
        if (live) setApps(Array.isArray(answer.apps) ? answer.apps : []);
      })
      .catch((failure: unknown) => {
        if (live) setCatalogueError(failureMessage(failure, 'Failed to load'));
      })
      .finally(() => {
        if (live) setCatalogueLoading(false);
      });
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
        emptyText={mine ? 'No installed apps yet.' : 'No apps published yet.'}
      />
    );
  } else if (page === 'plans') content = <PlansPage />;
  else content = <AccountPage />;

  return (
    <div className="shell">
      <Sidebar page={page} onNavigate={setPage} email={user?.email ?? ''} version={version} onWhatsNew={() => setWhatsNewOpen(true)} />
      <main className="shell-main">
        {offer && !offer.mandatory && <UpdateBanner offer={offer} onInstall={install} />}
        {content}
      </main>
      {whatsNewOpen && <WhatsNewDialog onClose={() => setWhatsNewOpen(false)} />}
      {offer?.mandatory && <UpdateRequiredOverlay offer={offer} onInstall={install} />}
    </div>
  );
}
