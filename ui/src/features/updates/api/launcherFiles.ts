import { serviceBaseUrl } from '../../../lib/config';

// The launcher's own update files lie under /launcher/ on the service. They are
// public: a plain GET without the session token or extra headers. The status
// is not examined; only a body that reads as JSON counts.
export async function fetchLauncherFile(name: 'latest.json' | 'changelog.json'): Promise<unknown> {
  const response = await fetch(`${serviceBaseUrl}/launcher/${name}`);
  return (await response.json()) as unknown;
}
