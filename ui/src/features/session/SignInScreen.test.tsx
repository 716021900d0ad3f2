import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { DEMO_EMAIL, DEMO_PASSWORD, startService, type DemoService } from '../../../../service/server.mjs';
import { pointPageAt } from '../../test/loopback';
import { installStandinHost, type StandinControl } from '../../test/standinHost';

let service: DemoService;
let session: typeof import('./index');
let host: StandinControl;

beforeAll(async () => {
  service = await startService({ port: 0 });
  pointPageAt(service.url);
  session = await import('./index');
});
afterAll(() => service.close());

function Probe() {
  const { user } = session.useAuth();
  return <output aria-label="signed in as">{user?.email ?? ''}</output>;
}

async function renderSignIn() {
  render(
    <session.AuthProvider>
      <session.SignInScreen />
      <Probe />
    </session.AuthProvider>,
  );
  // Let the provider's start-up calls to the host settle.
  await waitFor(() => expect(host.listening()).toContain('url-received'));
}

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const signedInAs = () => screen.getByLabelText('signed in as').textContent;

async function fill(values: Record<string, string>) {
  for (const [label, value] of Object.entries(values)) {
    await userEvent.clear(field(label));
    await userEvent.type(field(label), value);
  }
}

beforeEach(() => {
  host = installStandinHost(window);
  service.requests.length = 0;
});

describe('SignInScreen', () => {
  it('refuses short or unmatched sign-up passwords without asking the service', async () => {
    await renderSignIn();
    await userEvent.click(screen.getByRole('button', { name: 'Sign up' }));
    const cases = [
      ['1234567', 'different', 'Password must be at least 8 characters.'],
      ['\u{1F600}'.repeat(4), '\u{1F600}'.repeat(4), 'Password must be at least 8 characters.'],
      ['12345678', '12345679', "Passwords don't match."],
      ['pässwörd', 'passwörd', "Passwords don't match."],
    ];
    for (const [password, confirm, message] of cases) {
      await fill({ Email: 'new@corvane.dev', Password: password!, 'Confirm password': confirm! });
      await userEvent.click(screen.getByRole('button', { name: 'Create account' }));
      expect(screen.getByRole('alert')).toHaveTextContent(message!);
    }
    expect(service.requests).toEqual([]);
  });

  it('creates an account and signs in with it', async () => {
    await renderSignIn();
    await userEvent.click(screen.getByRole('button', { name: 'Sign up' }));
    await fill({ Email: 'fresh@corvane.dev', Password: 'long-enough', 'Confirm password': 'long-enough' });
    await userEvent.click(screen.getByRole('button', { name: 'Create account' }));
    // The service hashes the new password first, which takes a while on a busy machine.
    await waitFor(() => expect(signedInAs()).toBe('fresh@corvane.dev'), { timeout: 5000 });
    expect(service.requests.map((r) => r.path)).toEqual(['/api/auth/register']);
    expect(localStorage.getItem('cv_token')).toMatch(/^cv_/);
  });

  it('sends a short password in sign-in mode and shows the service error; switching mode clears it and keeps the texts', async () => {
    await renderSignIn();
    await fill({ Email: DEMO_EMAIL, Password: 'short' });
    await userEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Invalid email or password');
    await userEvent.click(screen.getByRole('button', { name: 'Sign up' }));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(field('Email').value).toBe(DEMO_EMAIL);
    expect(field('Password').value).toBe('short');
    await fill({ 'Confirm password': 'kept' });
    await userEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await userEvent.click(screen.getByRole('button', { name: 'Sign up' }));
    expect(field('Confirm password').value).toBe('kept');
  });

  it('is busy while signing in: one request, the button reads "Please wait…"', async () => {
    await renderSignIn();
    await fill({ Email: DEMO_EMAIL, Password: DEMO_PASSWORD });
    const form = field('Email').closest('form')!;
    act(() => {
      fireEvent.submit(form);
      fireEvent.submit(form);
    });
    const button = screen.getByRole('button', { name: 'Please wait…' });
    expect(button).toHaveAttribute('aria-disabled', 'true');
    await waitFor(() => expect(signedInAs()).toBe(DEMO_EMAIL));
    expect(service.requests.filter((r) => r.path === '/api/auth/login')).toHaveLength(1);
  });

  it('opens the Google and password-reset pages in the browser and ignores a refusal', async () => {
    await renderSignIn();
    host.fail('opener.open_url', 'no browser');
    await userEvent.click(screen.getByRole('button', { name: 'Forgot password?' }));
    expect(localStorage.getItem('cv_sign_in_pending')).toBeNull();
    const clicked = Date.now();
    await userEvent.click(screen.getByRole('button', { name: 'Sign in with Google' }));
    // The browser sign-in is pending for ten minutes from the click.
    expect(Number(localStorage.getItem('cv_sign_in_pending')) - clicked).toBeGreaterThanOrEqual(10 * 60_000);
    expect(Number(localStorage.getItem('cv_sign_in_pending')) - Date.now()).toBeLessThanOrEqual(10 * 60_000);
    await userEvent.click(screen.getByRole('button', { name: 'Sign up' }));
    await userEvent.click(screen.getByRole('button', { name: 'Sign up with Google' }));
    expect(host.calls.filter((c) => c.cmd === 'opener.open_url').map((c) => c.args.url)).toEqual([
      `${service.url}/reset-password`,
      `${service.url}/api/auth/google?mode=launcher`,
      `${service.url}/api/auth/google?mode=launcher`,
    ]);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('AuthProvider', () => {
  it('refuses useAuth outside the provider', () => {
    const Lonely = () => {
      session.useAuth();
      return null;
    };
    expect(() => render(<Lonely />)).toThrow('useAuth must be used within AuthProvider');
  });

  it('signs in from a URL handed over while it runs, and stops listening when it goes away', async () => {
    const view = render(
      <session.AuthProvider>
        <Probe />
      </session.AuthProvider>,
    );
    await waitFor(() => expect(host.listening()).toEqual(['url-received']));
    const token = service.issueToken();
    act(() => host.emit('url-received', [`corvane://auth?token=${encodeURIComponent(token)}`]));
    await waitFor(() => expect(signedInAs()).toBe(DEMO_EMAIL));
    view.unmount();
    await waitFor(() => expect(host.listening()).toEqual([]));
  });
});
