// Sign-in from custom-scheme URLs: the browser sign-in ends by opening
// corvane://auth?token=<token>, which the host hands to the page.
import { fetchCurrentUser } from '../../lib/api';
import { setToken, tokenGeneration } from '../../lib/tokenStore';
import type { User } from '../../lib/types';

const TOKEN_PARAMETER = /[?&]token=([^&]+)/;
const SIGN_IN_PREFIX = 'corvane://auth';

// Stores a token and validates it with the service. The outcome is acted on
// only while this token is still the newest one stored: a result that arrives
// after another sign-in, restore or sign-out stored a different token neither
// clears that token nor replaces its user.
export async function storeAndValidate(token: string, onUser: (user: User | null) => void, onFailure: () => void = () => {}): Promise<void> {
  setToken(token);
  const stored = tokenGeneration();
  try {
    const answer = await fetchCurrentUser();
    if (tokenGeneration() === stored) onUser(answer.user ?? null);
  } catch {
    if (tokenGeneration() === stored) {
      setToken(null);
      onFailure();
    }
  }
}

// Handles a list of URLs in order, each to its end. URLs that are not sign-in
// URLs are ignored; a token whose percent-encoding is malformed drops that URL
// and the rest of the list.
export async function handleAuthUrls(urls: readonly string[] | null | undefined, onUser: (user: User | null) => void): Promise<void> {
  if (!Array.isArray(urls)) return;
  for (const url of urls) {
    if (typeof url !== 'string' || !url.startsWith(SIGN_IN_PREFIX)) continue;
    const match = TOKEN_PARAMETER.exec(url);
    if (!match?.[1]) continue;
    let token: string;
    try {
      token = decodeURIComponent(match[1]);
    } catch {
      return;
    }
    await storeAndValidate(token, onUser);
  }
}
