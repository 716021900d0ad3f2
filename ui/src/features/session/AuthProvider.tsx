import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';

import { getCurrentUrls, listen, URL_RECEIVED } from '../../lib/host';
import { getToken, setToken } from '../../lib/tokenStore';
import type { User } from '../../lib/types';
import { handleAuthUrls, storeAndValidate } from './authUrls';

export interface AuthState {
  user: User | null;
  loading: boolean;
  setUser: (user: User | null) => void;
  logout: () => void;
}

const AuthContext = createContext<AuthState | null>(null);

// Holds who is signed in for every screen below it: restores the stored
// session at start, signs in from custom-scheme URLs, signs out.
export function AuthProvider({ children }: { children: ReactNode }) {
  const [user, setUser] = useState<User | null>(null);
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    // Results that arrive after this provider went away are dropped.
    let live = true;
    const applyUser = (u: User | null) => {
      if (live) setUser(u);
    };

    // The restore: the stored token is stored again, so that the host
    // rewrites the shared sign-in file, before the service is asked about it.
    const stored = getToken();
    if (stored === null) setLoading(false);
    else {
      void storeAndValidate(stored, applyUser).finally(() => {
        if (live) setLoading(false);
      });
    }

    // Alongside the restore: the URLs the process was started with, and
    // those handed over later by another launch.
    getCurrentUrls()
      .then((urls) => handleAuthUrls(urls, applyUser))
      .catch(() => {});
    let unlisten: (() => Promise<void>) | null = null;
    listen<string[]>(URL_RECEIVED, (urls) => void handleAuthUrls(urls, applyUser))
      .then((stop) => {
        if (live) unlisten = stop;
        else void stop().catch(() => {});
      })
      .catch(() => {});

    return () => {
      live = false;
      void unlisten?.().catch(() => {});
    };
  }, []);

  const logout = useCallback(() => {
    setToken(null);
    setUser(null);
  }, []);

  const value = useMemo(() => ({ user, loading, setUser, logout }), [user, loading, logout]);
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthState {
  const state = useContext(AuthContext);
  if (!state) throw new Error('useAuth must be used within AuthProvider');
  return state;
}
