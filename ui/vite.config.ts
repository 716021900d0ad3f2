/// <reference types="vitest/config" />
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

import { standinHostPlugin } from './src/test/standinPlugin.ts';

// The build must produce exactly five files (index.html, favicon.svg,
// icons.svg, one script and one style sheet): the host embeds that table.
export default defineConfig({
  plugins: [react(), standinHostPlugin()],
  // The service origin the launcher is built with, written there by CMake
  // (scripts/build); a VITE_SERVICE_BASE_URL in the environment overrides it.
  envDir: '../build/page',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: 'assets/index-[hash][extname]',
      },
    },
  },
  server: { port: 1420, strictPort: true, host: '127.0.0.1' },
  test: {
    environment: 'jsdom',
    setupFiles: ['src/test/setup.ts'],
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    // Unit tests talk to no service; the ones that need one start it on
    // loopback and set the variable themselves.
    env: { VITE_SERVICE_BASE_URL: 'http://service.invalid' },
    // Typing into forms is slow on a busy machine; the default 5 s is not enough there.
    testTimeout: 15_000,
  },
});
