import type { Release } from '../../lib/types';

// What installing needs from the service client: the app's release and the
// session token. The service client is wired in here, in one place.
export interface CatalogueClient {
  fetchLatestRelease(slug: string): Promise<Release>;
  getToken(): string | null;
}

export const catalogueClient: CatalogueClient = {
  fetchLatestRelease: () => Promise.reject(new Error('Service client not available')),
  getToken: () => null,
};
