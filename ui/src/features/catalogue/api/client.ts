import { getToken } from '../../../lib/tokenStore';
import type { Release } from '../../../lib/types';
import { fetchLatestRelease } from './release';

// What installing needs from the service client: the app's Windows stable
// release and the session token. Gathered here so that tests can stand in for
// the service at one place.
export interface CatalogueClient {
  fetchLatestRelease(slug: string): Promise<Release>;
  getToken(): string | null;
}

export const catalogueClient: CatalogueClient = {
  fetchLatestRelease: (slug) => fetchLatestRelease(slug),
  getToken: () => getToken(),
};
