// The two browser pages the launcher opens in the user's default browser.
import { escapeHtml } from './http.mjs';

function page(title, body) {
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="color-scheme" content="dark">
<title>${escapeHtml(title)}</title>
<style>
  body { margin: 0; min-height: 100vh; display: grid; place-items: center; background: #161618; color: #f4f4f5;
         font-family: system-ui, -apple-system, 'Segoe UI', Roboto, sans-serif; }
  main { width: 360px; padding: 28px; background: #1f1f24; border: 1px solid #2c2c33; border-radius: 16px; text-align: center; }
  h1 { font-size: 20px; font-weight: 500; margin: 0 0 8px; }
  p { color: #a1a1aa; font-size: 14px; margin: 0 0 20px; }
  a.button { display: block; height: 40px; line-height: 40px; border-radius: 8px; background: #7c6cff; color: #fff;
             text-decoration: none; font-size: 14px; font-weight: 500; }
  a.button:hover { background: #6b5bf0; }
  small { display: block; margin-top: 16px; color: #71717a; font-size: 12px; }
</style></head>
<body><main>${body}</main></body></html>
`;
}

// The end of a browser sign-in: the button hands a fresh token for the demo
// account back to the launcher through its custom URL scheme.
export function googleSignInPage(token, email) {
  const link = `corvane://auth?token=${encodeURIComponent(token)}`;
  return page(
    'Sign in to Corvane',
    `<h1>Continue to Corvane</h1>
<p>Signing in as ${escapeHtml(email)} (demo Google account).</p>
<a class="button" id="continue" href="${escapeHtml(link)}">Open Corvane</a>
<small>The launcher signs you in when it opens.</small>`,
  );
}

export function resetPasswordPage() {
  return page(
    'Reset your password',
    `<h1>Reset your password</h1>
<p>The demo service sends no e-mail. Use the demo account, or create a new account in the launcher.</p>
<small>Corvane demo service</small>`,
  );
}
