import { afterAll, beforeAll, expect, test } from 'vitest';

import { startStack, type Stack } from './stack';

let stack: Stack;
beforeAll(async () => {
  stack = await startStack();
});
afterAll(() => stack?.close());

test('page loads with the stand-in host', async () => {
  const { page, host } = await stack.open();
  await expect(page.title()).resolves.toBe('launcher');
  expect(await page.evaluate(() => typeof window.__CORVANE__)).toBe('object');
  expect(await host.calls()).toEqual([]);
});
