// Sign-in from custom-scheme URLs: the browser sign-in ends by opening
// corvane://auth?token=<token>, which the host hands to the page.
//
// Only that exact form counts: the scheme "corvane", the host "auth", no user,
// port, path or fragment, and exactly one non-empty "token" parameter. A
// prefix test would also take corvane://authX or corvane://auth.evil, and a
// second "token" could hide behind the first, so each is refused outright.
const SCHEME = 'corvane:';
const HOST = 'auth';

// The token of one sign-in URL; null when the URL is not one, and
// 'malformed' when its token's percent-encoding cannot be decoded.
function signInToken(text: string): string | null | 'malformed' {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol !== SCHEME || url.host !== HOST || url.username || url.password) return null;
  if (url.pathname !== '' || url.hash !== '' || text.includes('#')) return null;
  // The query is read by hand rather than with URLSearchParams, which would
  // turn a plus sign into a space: the service percent-encodes the token, and
  // only its escapes are undone.
  const values = url.search
    .slice(1)
    .split('&')
    .filter((pair) => pair === 'token' || pair.startsWith('token='))
    .map((pair) => pair.slice('token='.length));
  if (values.length !== 1 || !values[0]) return null;
  try {
    return decodeURIComponent(values[0]);
  } catch {
    return 'malformed';
  }
}

// The tokens of the sign-in URLs in a list, in order. URLs that are not
// sign-in URLs are skipped; a token whose percent-encoding is malformed drops
// that URL and the rest of the list.
export function signInTokens(urls: readonly unknown[] | null | undefined): string[] {
  if (!Array.isArray(urls)) return [];
  const tokens: string[] = [];
  for (const url of urls) {
    if (typeof url !== 'string') continue;
    const token = signInToken(url);
    if (token === 'malformed') break;
    if (token) tokens.push(token);
  }
  return tokens;
}
