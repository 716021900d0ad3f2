import { apiRequest } from '../../../lib/api';
import { readCatalogue, type CatalogueReading } from '../../../lib/records';

// The published catalogue, GET /api/apps, read entry by entry: null when the
// answer has no apps list at all (an empty body, HTML, `apps` of the wrong
// kind), which the page shows as a failure, never as an empty catalogue.
export async function fetchCatalogue(): Promise<CatalogueReading | null> {
  return readCatalogue(await apiRequest('/api/apps'));
}
