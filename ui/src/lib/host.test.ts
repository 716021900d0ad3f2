import { describe, expect, it } from 'vitest';

import { invoke } from './host';

describe('host bridge', () => {
  it('rejects with a plain text when no host is present', async () => {
    delete window.__CORVANE__;
    await expect(invoke('app.version')).rejects.toBe('host bridge not available');
  });
});
