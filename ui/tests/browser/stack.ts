// Shared helper for the page's browser tests: starts the demo service on an
// ephemeral loopback port, a Vite dev server whose page talks to that service,
// and Debian's Chromium; opens pages with the stand-in host injected.
//
//   const stack = stackForThisFile();            // at the top of a test file
//   const { page, host } = await stack.open({ token: stack.service.issueToken() });
//   await page.getByRole('button', { name: 'Sign in' }).click();
//   expect(await host.calls()).toContainEqual(...);
import { mkdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { createServer, type ViteDevServer } from 'vite';

import { startService, type DemoService } from '../../../service/server.mjs';
import { standinHostScript, type StandinCall, type StandinOptions } from '../../src/test/standinHost';

const uiDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const screenshotDir = join(uiDir, '..', 'test-artifacts', 'screenshots');

const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

// The page's side of the stand-in host, reached through the browser.
export interface HostHandle {
  calls(): Promise<StandinCall[]>;
  // Names of the commands called, in order (event.listen and friends included).
  commands(): Promise<string[]>;
  sharedAuth(): Promise<string | null>;
  emit(event: string, payload: unknown): Promise<void>;
  fail(cmd: string, text: string | null): Promise<void>;
  reply(cmd: string, value: unknown): Promise<void>;
}

export interface OpenOptions {
  // Stored before the page's scripts run: the session token (cv_token) ...
  token?: string;
  // ... and any other local-storage entries (install records, for example).
  storage?: Record<string, string>;
  host?: StandinOptions;
  viewport?: { width: number; height: number };
  // Device pixels per CSS pixel: 2 with a 450 × 300 viewport is a 900 × 600
  // window at 200 % zoom.
  deviceScaleFactor?: number;
  // High contrast (forced colours), as Windows' contrast themes set it.
  forcedColors?: boolean;
  // Runs after the page exists and before it loads (to set up page.route, say).
  beforeLoad?: (page: Page, host: HostHandle) => Promise<unknown>;
}

export interface OpenedPage {
  page: Page;
  host: HostHandle;
  context: BrowserContext;
}

export interface Stack {
  service: DemoService;
  pageUrl: string;
  browser: Browser;
  open(options?: OpenOptions): Promise<OpenedPage>;
  // Closes the pages opened so far (call it after each test).
  closePages(): Promise<void>;
  close(): Promise<void>;
}

function hostHandle(page: Page): HostHandle {
  return {
    calls: () => page.evaluate(() => window.__CORVANE_STANDIN__!.calls),
    commands: () => page.evaluate(() => window.__CORVANE_STANDIN__!.calls.map((c) => c.cmd)),
    sharedAuth: () => page.evaluate(() => window.__CORVANE_STANDIN__!.sharedAuth),
    emit: (event, payload) => page.evaluate(([e, p]) => window.__CORVANE_STANDIN__!.emit(e as string, p), [event, payload]),
    fail: (cmd, text) => page.evaluate(([c, t]) => window.__CORVANE_STANDIN__!.fail(c!, t ?? null), [cmd, text]),
    reply: (cmd, value) => page.evaluate(([c, v]) => window.__CORVANE_STANDIN__!.reply(c as string, v), [cmd, value]),
  };
}

export async function startStack(): Promise<Stack> {
  const service = await startService({ port: 0, testControls: true });
  let vite: ViteDevServer | undefined;
  let browser: Browser | undefined;
  try {
    // The page reads the service's address from this variable when Vite serves it.
    process.env.VITE_SERVICE_BASE_URL = service.url;
    vite = await createServer({
      root: uiDir,
      configFile: join(uiDir, 'vite.config.ts'),
      logLevel: 'error',
      server: { host: '127.0.0.1', port: 0, strictPort: false, hmr: false },
    });
    await vite.listen();
    const address = vite.httpServer?.address();
    if (!address || typeof address === 'string') throw new Error('Vite did not report its port');
    const pageUrl = `http://127.0.0.1:${address.port}/`;
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS });
    const b = browser;
    const v = vite;
    const contexts: BrowserContext[] = [];

    return {
      service,
      pageUrl,
      browser: b,
      async open(options = {}) {
        const context = await b.newContext({
          viewport: options.viewport ?? { width: 1040, height: 680 },
          deviceScaleFactor: options.deviceScaleFactor ?? 1,
          forcedColors: options.forcedColors ? 'active' : 'none',
        });
        contexts.push(context);
        const storage: Record<string, string> = { ...(options.storage ?? {}) };
        if (options.token !== undefined) storage.cv_token = options.token;
        // Seed local storage once per context, not again on a reload.
        await context.addInitScript((entries: Record<string, string>) => {
          if (sessionStorage.getItem('__seeded')) return;
          sessionStorage.setItem('__seeded', '1');
          for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
        }, storage);
        await context.addInitScript({ content: standinHostScript(options.host ?? {}) });
        const page = await context.newPage();
        const host = hostHandle(page);
        await options.beforeLoad?.(page, host);
        await page.goto(pageUrl);
        return { page, host, context };
      },
      async closePages() {
        await Promise.all(contexts.splice(0).map((c) => c.close()));
      },
      async close() {
        await b.close();
        await v.close();
        await service.close();
      },
    };
  } catch (err) {
    await browser?.close();
    await vite?.close();
    await service.close();
    throw err;
  }
}

export async function screenshot(page: Page, name: string): Promise<string> {
  await mkdir(screenshotDir, { recursive: true });
  const path = join(screenshotDir, `${name}.png`);
  // Move the pointer off the controls and let hover colours settle, so that
  // the picture shows the resting state.
  await page.mouse.move(1, 1);
  await page.waitForTimeout(250);
  await page.screenshot({ path });
  return path;
}

// The stack of one test file: started before its tests and ended after them;
// before each test the service is reset and its request log emptied, after
// each the test's pages are closed. Use the result only inside tests and hooks.
export function stackForThisFile(): Stack {
  let stack: Stack | undefined;
  beforeAll(async () => {
    stack = await startStack();
  });
  afterAll(() => stack?.close());
  beforeEach(() => {
    stack!.service.reset();
    stack!.service.requests.length = 0;
  });
  afterEach(() => stack?.closePages());
  return new Proxy({} as Stack, { get: (_target, key) => Reflect.get(stack!, key) });
}
