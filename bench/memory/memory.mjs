// Memory at rest after sign-in: the launcher and MiniBrowser (showing the
// same built page, see ../lib/webview.mjs) each sign in with the demo account
// against the demo service, show the catalogue, rest for a few seconds, and
// then the proportional set size (and resident size) of the browser's own
// process and every process under it (web, network and helper processes) is
// read from /proc/<pid>/smaps_rollup.
//
// Then, unless BENCH_MINIMISED_MS is 0, the same session goes on: the CPU
// time of all its processes over BENCH_CPU_MS (default 30000) at rest on
// screen; the window minimised (window_state, see window_state.cpp) for
// BENCH_MINIMISED_MS (default 30000), with its CPU time over that stretch and
// PSS at its end; the window restored, with the time from the restore to the
// page's next animation frame, and PSS once more after BENCH_REST_MS.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { browsers, loadAverage, memoryOf, repoRoot, servePage, Session, sleep } from '../lib/webview.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 3);
const restMs = Number(process.env.BENCH_REST_MS ?? 5000);
const minimisedMs = Number(process.env.BENCH_MINIMISED_MS ?? 30000);
const cpuMs = Number(process.env.BENCH_CPU_MS ?? 30000);
const windowState = process.env.BENCH_WINDOW_STATE ?? join(repoRoot, 'build', 'bench', 'memory', 'window_state');
// Clock ticks per second of /proc/<pid>/stat's CPU times (USER_HZ).
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());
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
    const shown = {
      procs,
      pss: procs.reduce((a, p) => a + p.pss, 0),
      rss: procs.reduce((a, p) => a + p.rss, 0),
    };
    if (minimisedMs > 0) Object.assign(shown, await offScreen(session, targets[name].binary));
    return shown;
  } finally {
    await session.close();
  }
}

// CPU time (user + system, in ticks) of the processes `pids` so far.
function cpuTicks(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(rest[11]) + Number(rest[12]);
    } catch {
      // The process has ended.
    }
  }
  return ticks;
}

// Share of one core the processes used over `ms`, in per cent.
async function cpuOver(pids, ms) {
  const before = cpuTicks(pids);
  const start = performance.now();
  await sleep(ms);
  const seconds = (performance.now() - start) / 1000;
  return ((cpuTicks(pids) - before) / ticksPerSecond / seconds) * 100;
}

const totalPss = (procs) => procs.reduce((a, p) => a + memoryOf(p.pid).pss, 0);

// The minimised phase of one session (see the top of the file).
async function offScreen(session, binary) {
  const procs = session.processes(binary);
  const pids = procs.map((p) => p.pid);
  const cpuShown = await cpuOver(pids, cpuMs);
  const windows = execFileSync(windowState, ['minimise', String(procs[0].pid)], { encoding: 'utf8' })
    .trim()
    .split('\n');
  const cpuMinimised = await cpuOver(pids, minimisedMs);
  const minimisedPss = totalPss(session.processes(binary));
  // The page's next animation frame, asked for while the window is still
  // minimised (a hidden page runs none); the request is answered once the
  // window is back and the frame has run.
  const frame = session.script('return new Promise((r) => requestAnimationFrame(() => r(Date.now())));');
  await sleep(200);
  execFileSync(windowState, ['restore', ...windows]);
  const restoredAt = Date.now();
  const frameAt = await frame;
  await sleep(restMs);
  return {
    cpuShown,
    cpuMinimised,
    minimisedPss,
    // A frame before the restore (the engine kept painting a hidden page)
    // is no restore time: reported as null.
    firstFrameMs: frameAt >= restoredAt ? frameAt - restoredAt : null,
    restoredPss: totalPss(session.processes(binary)),
  };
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
  `ratio ${(ours / theirs).toFixed(3)} (goal ≤ 0.65)`);
if (minimisedMs > 0) {
  const pct = (x) => `${x.toFixed(3)} %`;
  console.log(`off screen: ${cpuMs} ms of CPU at rest shown, then ${minimisedMs} ms minimised, ` +
    `then restored and ${restMs} ms at rest`);
  for (const [name, rs] of Object.entries(results)) {
    console.log(`${name}: minimised PSS ${rs.map((r) => mib(r.minimisedPss)).join(', ')}; ` +
      `restored PSS ${rs.map((r) => mib(r.restoredPss)).join(', ')}; ` +
      `CPU shown ${rs.map((r) => pct(r.cpuShown)).join(', ')}, minimised ${rs.map((r) => pct(r.cpuMinimised)).join(', ')} ` +
      `of a core; first frame after restore ${rs.map((r) => (r.firstFrameMs === null ? 'n/a' : `${r.firstFrameMs} ms`)).join(', ')}`);
  }
  const minimised = median(results.corvane.map((r) => r.minimisedPss));
  console.log(`median minimised PSS: corvane ${mib(minimised)} = ${(minimised / theirs).toFixed(2)}× ` +
    `MiniBrowser shown (goal ≤ 0.5×)`);
}
