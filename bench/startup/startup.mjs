// Start-up: from the WebDriver new-session request (which starts the browser
// process) to the sign-in form being in the page with a frame painted, for the
// launcher (fresh profile) and for MiniBrowser showing the same built page.
// Runs alternate between the two so that changes in the machine's load fall
// on both alike.
import { readFileSync } from 'node:fs';

import { browsers, loadAverage, servePage, Session } from '../lib/webview.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 5);
const SIGN_IN_FORM = 'form.signin-form';
const page = await servePage();
const targets = browsers(page.url);
const clockTick = 100; // USER_HZ: /proc start times are in hundredths of a second.

// Milliseconds since the epoch at which process `pid` started (10 ms steps).
function processStart(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const ticks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  const uptime = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return Date.now() - (uptime - ticks / clockTick) * 1000;
}

async function once(name) {
  const session = await Session.driver(name);
  try {
    const t0 = performance.now();
    await session.open(targets[name]);
    await session.keepOnlyPage();
    await session.painted(SIGN_IN_FORM);
    const total = performance.now() - t0;
    // The page's own view: first contentful paint, counted from the start
    // of the browser's UI process as /proc records it.
    const [root] = session.processes(targets[name].binary);
    const fcpAt = await session.script(
      `const e = performance.getEntriesByName('first-contentful-paint')[0];
       return e ? performance.timeOrigin + e.startTime : null;`,
    );
    return { total, fcp: fcpAt === null ? null : fcpAt - processStart(root.pid) };
  } finally {
    await session.close();
  }
}

const results = { corvane: [], minibrowser: [] };
const loads = [loadAverage()];
// One unmeasured start of each warms the file cache for both alike.
for (const name of Object.keys(results)) await once(name);
for (let i = 0; i < runs; i++) {
  const order = i % 2 === 0 ? ['corvane', 'minibrowser'] : ['minibrowser', 'corvane'];
  for (const name of order) results[name].push(await once(name));
}
loads.push(loadAverage());
page.close();

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (x) => (x === null ? '—' : `${x.toFixed(0)} ms`);
console.log(`load average before: ${loads[0]}, after: ${loads[1]}; ${runs} runs each after one warm-up`);
for (const [name, rs] of Object.entries(results)) {
  const fcps = rs.map((r) => r.fcp).filter((x) => x !== null);
  console.log(
    `${name.padEnd(12)} to sign-in painted: ${rs.map((r) => r.total.toFixed(0)).join(', ')} ms;` +
      ` median ${ms(median(rs.map((r) => r.total)))}, best ${ms(Math.min(...rs.map((r) => r.total)))};` +
      ` first contentful paint after process start: median ${fcps.length ? ms(median(fcps)) : '—'}`,
  );
}
const ratio = median(results.corvane.map((r) => r.total)) / median(results.minibrowser.map((r) => r.total));
console.log(`ratio of medians (corvane / MiniBrowser): ${ratio.toFixed(2)} (goal <= 0.30)`);
