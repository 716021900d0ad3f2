import { defineConfig } from 'vitest/config';

// Browser tests: Vitest in node mode drives Debian's Chromium through
// playwright-core against the demo service and a Vite dev server. Files run
// one after the other; each starts its own service, server and browser.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    fileParallelism: false,
    testTimeout: 30_000,
    hookTimeout: 60_000,
  },
});
