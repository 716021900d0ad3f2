import { useEffect, useState } from 'react';

import { getVersion } from './api/runningVersion';

// The running launcher's version, asked of the host once per caller; empty
// until it has answered with a text, and for good when it fails.
export function useRunningVersion(): string {
  const [version, setVersion] = useState('');
  useEffect(() => {
    let live = true;
    getVersion()
      .then((v) => {
        if (live && typeof v === 'string') setVersion(v);
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);
  return version;
}
