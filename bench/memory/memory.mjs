// Memory at rest after sign-in: the launcher and MiniBrowser (showing the
// same built page, see ../lib/webview.mjs) each sign in with the demo account
// against the demo service, show the catalogue, rest for a few seconds, and
// then the proportional set size (and resident size) of the browser's own
// process and every process under it (web, network and helper processes) is
// read from /proc/<pid>/smaps_rollup.
import { join } from 'node:path';

import { browsers, loadAverage, memoryOf, repoRoot, servePage, Session, sleep } from '../lib/webview.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 3);
const restMs = Number(process.env.BENCH_REST_MS ?? 5000);
const field = (label) => `//label[normalize-space(.)='${label}']/following::input[1]`;
const button = (text) => `//button[normalize-space(.)='${text}']`;

// Our own demo service on its usual port; one already listening there (for
// example from `scripts/run`) serves the same demo account just as well.
const { startService, DEMO_EMAIL, DEMO_PASSWORD } = await import(join(repoRoot, 'service', 'server.mjs'));
let service = null;
try {
  service = await startService({ port: 8787 });
} catch (err) {
  if (err.code !== 'EADDRINUSE') throw err;
  console.log('(a demo service is already listening on 127.0.0.1:8787; using it)');
}

const page = await servePage();
const targets = browsers(page.url);

async function once(name) {
  const session = await Session.driver(name);
  try {
    await session.open(targets[name]);
    await session.keepOnlyPage();
    await session.painted('form.signin-form');
    await session.type(field('Email'), DEMO_EMAIL);
    await session.type(field('Password'), DEMO_PASSWORD);
    await session.click(button('Sign in'));
    await session.element(`//*[normalize-space(.)='All apps']`);
    await sleep(restMs);
    const procs = session.processes(targets[name].binary).map((p) => ({ ...p, ...memoryOf(p.pid) }));
    return {
      procs,
      pss: procs.reduce((a, p) => a + p.pss, 0),
      rss: procs.reduce((a, p) => a + p.rss, 0),
    };
  } finally {
    await session.close();
  }
}

const results = { corvane: [], minibrowser: [] };
const loads = [loadAverage()];
for (let i = 0; i < runs; i++) {
  const order = i % 2 === 0 ? ['corvane', 'minibrowser'] : ['minibrowser', 'corvane'];
  for (const name of order) results[name].push(await once(name));
}
loads.push(loadAverage());
page.close();
await service?.close();

const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
console.log(`load average before: ${loads[0]}, after: ${loads[1]}; ${runs} runs each, ${restMs} ms at rest`);
for (const [name, rs] of Object.entries(results)) {
  console.log(`${name}: total PSS ${rs.map((r) => mib(r.pss)).join(', ')}; RSS ${rs.map((r) => mib(r.rss)).join(', ')}`);
  for (const p of rs[rs.length - 1].procs) {
    console.log(`  last run: ${p.name.padEnd(16)} PSS ${mib(p.pss).padStart(10)}  RSS ${mib(p.rss).padStart(10)}`);
  }
}
const ours = median(results.corvane.map((r) => r.pss));
const theirs = median(results.minibrowser.map((r) => r.pss));
console.log(`median total PSS: corvane ${mib(ours)}, MiniBrowser ${mib(theirs)}, ` +
  `difference ${mib(ours - theirs)} (goal < +10 MiB)`);
