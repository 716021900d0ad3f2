// Sign-in from custom-scheme URLs: the browser sign-in ends by opening
// corvane://auth?token=<token>, which the host hands to the page.
const TOKEN_PARAMETER = /[?&]token=([^&]+)/;
const SIGN_IN_PREFIX = 'corvane://auth';

// The tokens of the sign-in URLs in a list, in order. URLs that are not
// sign-in URLs are skipped; a token whose percent-encoding is malformed drops
// that URL and the rest of the list.
export function signInTokens(urls: readonly unknown[] | null | undefined): string[] {
  if (!Array.isArray(urls)) return [];
  const tokens: string[] = [];
  for (const url of urls) {
    if (typeof url !== 'string' || !url.startsWith(SIGN_IN_PREFIX)) continue;
    const match = TOKEN_PARAMETER.exec(url);
    if (!match?.[1]) continue;
    try {
      tokens.push(decodeURIComponent(match[1]));
    } catch {
      break;
    }
  }
  return tokens;
}
