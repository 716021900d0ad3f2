import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';

import { claimTokenTicket, commitToken, getToken, setToken } from '../../lib/tokenStore';
import type { User } from '../../lib/types';
import { watchAnswers } from './api/serviceAnswers';
import { clearLeftSharedAuth } from './api/sharedAuth';
import type { SignInAnswer } from './api/signIn';
import { getCurrentUrls, listenForUrls } from './api/signInUrls';
import { checkToken } from './api/tokenCheck';
import { signInTokens } from './authUrls';
import { forgetUser, knownUser, rememberUser } from './knownUser';
import { clearSignInPending, signInPending } from './pendingSignIn';
import { SignInLinkDialog, type SignInLinkQuestion } from './SignInLinkDialog';

export interface AuthState {
  user: User | null;
  loading: boolean;
  // Sends a password sign-in or sign-up and takes its answer, unless a newer
  // sign-in or a sign-out landed meanwhile. Rejects as the request does.
  signIn: (request: () => Promise<SignInAnswer>) => Promise<void>;
  signOut: () => void;
  // The user's way on when a page was refused for want of a session (a 401
  // from the service): ends the session as a refusal at start does, so the
  // sign-in screen says why. Other requests never end a session themselves.
  signInAgain: () => void;
  // The service refused the stored token when it was checked at start (or
  // when a session kept through an outage was checked again): the sign-in
  // screen says so. Cleared by the next change of session, and by the
  // sign-in screen once the user acts on it.
  sessionEnded: boolean;
  dismissSessionEnded: () => void;
}

const AuthContext = createContext<AuthState | null>(null);

// How long the start waits for the service's word on a stored session before
// the shell opens without it (from the user and the catalogue kept on this
// computer); the check is made again when the service answers.
const START_CHECK_TIMEOUT_MS = 4000;

// Holds who is signed in for every screen below it: restores the stored
// session at start, signs in from custom-scheme URLs and passwords, signs out.
// A sign-in URL is taken without a question only when it ends a browser
// sign-in that this launcher started (pendingSignIn.ts) and nobody is signed
// in; otherwise the user is asked first, with the account named, and nothing
// is stored unless they agree.
// Every token change goes through the token guard (claimTokenTicket /
// commitToken), so the newest one wins. Only validation at start ends a
// session: the service refusing the stored token (401) when it is checked
// then. Without an answer the session is kept and shown with the user last
// confirmed, until a later check confirms or refuses it. Any other request
// that is refused shows its own error and leaves the session alone.
export function AuthProvider({ children }: { children: ReactNode }) {
  const [user, setUser] = useState<User | null>(null);
  const [loading, setLoading] = useState(true);
  const [sessionEnded, setSessionEnded] = useState(false);
  // The session was kept without the service's word on it.
  const unconfirmed = useRef(false);
  const checking = useRef(false);
  // The sign-in link being asked about, and how to answer it.
  const [question, setQuestion] = useState<(SignInLinkQuestion & { id: number }) | null>(null);
  const answerQuestion = useRef<((agreed: boolean) => void) | null>(null);
  const shownUser = useRef<User | null>(null);
  shownUser.current = user;

  // Lands a token change with the user it brings; tells whether it landed.
  const accept = useCallback((ticket: number, token: string | null, next: User | null, confirmed = true) => {
    if (!commitToken(ticket, token)) return false;
    if (!token) forgetUser();
    else if (next && confirmed) rememberUser(next);
    unconfirmed.current = !confirmed;
    setUser(next);
    setSessionEnded(false);
    return true;
  }, []);

  // The stored token was refused when it was checked: the session ends, and
  // the sign-in screen says why.
  const end = useCallback(
    (ticket: number) => {
      if (accept(ticket, null, null)) setSessionEnded(true);
    },
    [accept],
  );

  // Asks the service again about a session kept without its word.
  const confirm = useCallback(() => {
    const token = getToken();
    if (!token || !unconfirmed.current || checking.current) return;
    checking.current = true;
    const ticket = claimTokenTicket();
    void checkToken(token)
      .then((check) => {
        if (check.kind === 'valid') accept(ticket, token, check.user);
        else if (check.kind === 'refused') end(ticket);
      })
      .finally(() => {
        checking.current = false;
      });
  }, [accept, end]);

  useEffect(() => {
    // Results that arrive after this provider went away are dropped.
    let live = true;

    // The restore: the stored token is stored again, so that the host
    // rewrites the shared sign-in file, before the service is asked about it.
    // Without a stored session, a shared sign-in file left from an earlier
    // one (the web storage lost, say) is removed before any sign-in link can
    // write a new one.
    const stored = getToken();
    let ready: Promise<void> = Promise.resolve();
    if (stored === null) {
      ready = clearLeftSharedAuth();
      setLoading(false);
    } else {
      const ticket = claimTokenTicket();
      setToken(stored);
      void checkToken(stored, START_CHECK_TIMEOUT_MS)
        .then((check) => {
          if (!live) return;
          if (check.kind === 'valid') accept(ticket, stored, check.user);
          else if (check.kind === 'refused') end(ticket);
          else accept(ticket, stored, knownUser(), false);
        })
        .finally(() => {
          if (live) setLoading(false);
        });
    }

    // Asks the user about a sign-in link; resolves with their answer, or with
    // a refusal when this provider goes away first.
    let asked = 0;
    const ask = (email: string) =>
      new Promise<boolean>((resolve) => {
        const replaces = getToken() === null ? null : (shownUser.current?.email ?? '');
        answerQuestion.current = (agreed) => {
          answerQuestion.current = null;
          setQuestion(null);
          resolve(agreed);
        };
        asked += 1;
        setQuestion({ id: asked, email, replaces });
      });

    // Sign-in URLs, each to its end and in order, one list after the other
    // (so that only one question is open at a time). Each token claims its
    // ticket when it arrives, so that a sign-in or sign-out made after that
    // wins over it. A token is stored only once the service has accepted it
    // and, unless it ends a pending browser sign-in while nobody is signed
    // in, once the user has agreed; one that fails or is declined leaves the
    // session as it was.
    const signInWithLink = async (token: string, ticket: number) => {
      if (!live || token === getToken()) return;
      const check = await checkToken(token);
      if (!live || check.kind !== 'valid' || !check.user) return;
      if (getToken() === null && signInPending()) {
        if (accept(ticket, token, check.user)) clearSignInPending();
        return;
      }
      if (!(await ask(check.user.email)) || !live) return;
      // Agreeing is the user's newest act: it lands over whatever came
      // while the question was open.
      if (accept(claimTokenTicket(), token, check.user)) clearSignInPending();
    };
    let queue = ready;
    const handleUrls = (urls: unknown) => {
      const arrivals = signInTokens(Array.isArray(urls) ? urls : null).map((token) => [token, claimTokenTicket()] as const);
      queue = queue
        .then(async () => {
          for (const [token, ticket] of arrivals) await signInWithLink(token, ticket);
        })
        .catch(() => {});
    };

    // Alongside the restore: the URLs the process was started with, and
    // those handed over later by another launch.
    getCurrentUrls()
      .then(handleUrls)
      .catch(() => {});
    let unlisten: (() => Promise<void>) | null = null;
    listenForUrls(handleUrls)
      .then((stop) => {
        if (live) unlisten = stop;
        else void stop().catch(() => {});
      })
      .catch(() => {});

    // A success for the token held while the session is unconfirmed has the
    // service asked about it again. A refusal (401) of some later request is
    // that request's error to show: it never ends the session.
    const stopWatching = watchAnswers(({ status, token }) => {
      if (!live || token === null || token !== getToken()) return;
      if (status >= 200 && status <= 299) confirm();
    });
    window.addEventListener('online', confirm);

    return () => {
      live = false;
      answerQuestion.current?.(false);
      stopWatching();
      window.removeEventListener('online', confirm);
      void unlisten?.().catch(() => {});
    };
  }, [accept, confirm, end]);

  const signIn = useCallback(
    async (request: () => Promise<SignInAnswer>) => {
      const ticket = claimTokenTicket();
      const answer = await request();
      accept(ticket, answer.token, answer.user);
    },
    [accept],
  );

  const signOut = useCallback(() => {
    accept(claimTokenTicket(), null, null);
  }, [accept]);

  const signInAgain = useCallback(() => end(claimTokenTicket()), [end]);

  const dismissSessionEnded = useCallback(() => setSessionEnded(false), []);

  const value = useMemo(
    () => ({ user, loading, signIn, signOut, signInAgain, sessionEnded, dismissSessionEnded }),
    [user, loading, signIn, signOut, signInAgain, sessionEnded, dismissSessionEnded],
  );
  return (
    <AuthContext.Provider value={value}>
      {children}
      <SignInLinkDialog key={question?.id} question={question} onAnswer={(agreed) => answerQuestion.current?.(agreed)} />
    </AuthContext.Provider>
  );
}

export function useAuth(): AuthState {
  const state = useContext(AuthContext);
  if (!state) throw new Error('useAuth must be used within AuthProvider');
  return state;
}
