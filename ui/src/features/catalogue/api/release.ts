import { apiRequest } from '../../../lib/api';
import type { Release } from '../../../lib/types';

// An app's latest release for a platform and channel. The slug is a URL-safe
// catalogue identifier and goes into the path as it is.
export const fetchLatestRelease = (slug: string, platform = 'WINDOWS', channel = 'STABLE') =>
  apiRequest<Release>(`/api/apps/${slug}/latest?platform=${platform}&channel=${channel}`);
