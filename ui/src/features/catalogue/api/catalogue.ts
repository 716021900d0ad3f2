import { apiRequest, UnreachableError } from '../../../lib/api';
import { readCatalogue, type CatalogueReading } from '../../../lib/records';

// How long a catalogue read may wait for an answer before the page works
// from the catalogue it kept.
const CATALOGUE_TIMEOUT_MS = 15_000;

// The published catalogue, GET /api/apps, read entry by entry: null when the
// answer has no apps list at all (an empty body, HTML, `apps` of the wrong
// kind), which the page shows as a failure, never as an empty catalogue.
export async function fetchCatalogue(): Promise<CatalogueReading | null> {
  return readCatalogue(await apiRequest('/api/apps', { timeoutMs: CATALOGUE_TIMEOUT_MS }));
}

// Whether a failed read got no answer at all (offline, the service stopped,
// no answer in time), as opposed to an answer refusing or failing it.
export const isUnreachable = (failure: unknown) => failure instanceof UnreachableError;
