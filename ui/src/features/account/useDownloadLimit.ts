import { useCallback, useEffect, useRef, useState } from 'react';

import { sendDownloadLimit } from './api/downloadLimit';
import { storeDownloadLimit, storedDownloadLimit } from './downloadLimit';

export interface DownloadLimitSetting {
  // Bytes per second; null: no limit.
  limit: number | null;
  // The host did not take the newest limit sent (the setting stays kept).
  unapplied: boolean;
  // Keeps the new limit and sends it; true when the host took it. Throws,
  // changing nothing, when the limit cannot be kept.
  change: (bytesPerSecond: number | null) => Promise<boolean>;
  // Sends the kept limit again.
  retry: () => Promise<boolean>;
}

// The download speed limit of the signed-in window: the host keeps it in
// memory only, so it is sent once when the shell is drawn (after every page
// load and sign-in) and again on every change. Of several sends, the newest
// one's outcome is the one shown.
export function useDownloadLimit(): DownloadLimitSetting {
  const [limit, setLimit] = useState(storedDownloadLimit);
  const [unapplied, setUnapplied] = useState(false);
  const newest = useRef(0);

  const send = useCallback(async (bytesPerSecond: number | null) => {
    const id = ++newest.current;
    let taken = true;
    try {
      await sendDownloadLimit(bytesPerSecond);
    } catch {
      taken = false;
    }
    if (id === newest.current) setUnapplied(!taken);
    return taken;
  }, []);

  useEffect(() => {
    void send(storedDownloadLimit());
  }, [send]);

  const change = useCallback(
    (bytesPerSecond: number | null) => {
      storeDownloadLimit(bytesPerSecond);
      setLimit(bytesPerSecond);
      return send(bytesPerSecond);
    },
    [send],
  );

  const retry = useCallback(() => send(storedDownloadLimit()), [send]);

  return { limit, unapplied, change, retry };
}
