// An automated accessibility audit of the page as it shows now (axe-core in
// the browser, WCAG 2.0 to 2.2 A and AA and best practice). It waits for
// running transitions to end, so that a control that fades in is judged by
// its final colours, then fails on any violation not decided below.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';

import type { Page } from 'playwright-core';
import { expect } from 'vitest';

const require = createRequire(import.meta.url);
let axeSource: Promise<string> | null = null;

const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa', 'best-practice'];

// Findings decided as they are, each with its reason. Keyed by rule id; the
// value says which elements it covers (a CSS selector they match).
const DECIDED: Record<string, { selector: string; reason: string }> = {};

// Rules left out in forced colours: there the system's contrast theme draws
// every text and background, and axe measures the page's own colours, which
// are not drawn.
const OFF_IN_FORCED_COLOURS = ['color-contrast', 'color-contrast-enhanced'];

interface Violation {
  id: string;
  impact: string | null;
  help: string;
  nodes: { target: unknown[]; decided: boolean }[];
}

// Waits (at most two seconds) until no CSS transition or animation runs.
async function settle(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const deadline = Date.now() + 2000;
    while (document.getAnimations().some((a) => a.playState === 'running') && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  });
}

export async function expectAccessible(page: Page, screen: string): Promise<void> {
  axeSource ??= readFile(require.resolve('axe-core/axe.min.js'), 'utf8');
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: await axeSource });
  await settle(page);
  const violations = await page.evaluate(
    async ([tags, decided, offInForced]) => {
      const axe = (window as unknown as { axe: { run(context: Document, options: object): Promise<{ violations: Violation[] }> } }).axe;
      const forced = matchMedia('(forced-colors: active)').matches;
      const rules = forced ? Object.fromEntries(offInForced.map((id) => [id, { enabled: false }])) : {};
      const result = await axe.run(document, { resultTypes: ['violations'], runOnly: { type: 'tag', values: tags }, rules });
      return result.violations.map(({ id, impact, help, nodes }) => ({
        id,
        impact,
        help,
        nodes: nodes.map((n) => {
          const selector = decided[id]?.selector;
          const element = document.querySelector(String(n.target[0]));
          return { target: n.target, decided: !!selector && !!element?.matches(selector) };
        }),
      }));
    },
    [TAGS, DECIDED, OFF_IN_FORCED_COLOURS] as const,
  );
  const found = violations
    .map((v) => ({ ...v, nodes: v.nodes.filter((n) => !n.decided) }))
    .filter((v) => v.nodes.length > 0)
    .map((v) => `${v.impact} ${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  expect(found, `accessibility of ${screen}`).toEqual([]);
}
