// A large install in the real launcher window, against `curl -s URL -o FILE`
// of the same file in the same run. The file comes from the download
// benchmark's generator server on loopback (fast enough not to be what is
// measured); the demo service, with its test controls, publishes a release of
// Quill Notes pointing there. Each run: curl, then a click on Install, until
// the card shows Open; then Uninstall for the next run. Measured per run: the
// wall time click → Open, the CPU time of the launcher process and of its
// web process during the install, and the page's longest gap between
// animation frames (a requestAnimationFrame probe). A listener of its own
// also checks that every download-progress event reaches the page, in order.
// Each run also times the launcher's SHA-256 alone over the same bytes: the
// floor under the install, since the launcher checks what it receives; and
// the disk alone writing and flushing the same bytes: the floor under an
// install whose file must be on the disk before it replaces anything.
// BENCH_INSTALL_BEFORE names a second launcher build, signed in beside the
// first in a profile of its own and installing right after it in every run,
// so that two builds compare under the same load. BENCH_INSTALL_NO_FRAMES
// replaces the frame probe by a 50 ms timer (frame gaps are then not
// measured), to show what the probe itself costs the web process.
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

import { cardButton, signIn } from '../../tests/e2e/lib/flows.mjs';
import { Launcher, launcherBinary, repoRoot, sleep, waitFor } from '../../tests/e2e/lib/launcher.mjs';
import { Profile } from '../../tests/e2e/lib/profile.mjs';
import { startDemoService } from '../../tests/e2e/lib/stack.mjs';

const SIZE = Number(process.env.BENCH_INSTALL_BYTES ?? 1024 ** 3);
const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const BEFORE = process.env.BENCH_INSTALL_BEFORE ?? '';
const APP = 'Quill Notes';
const SLUG = 'quill';
const TICKS = Number(spawnSync('getconf', ['CLK_TCK']).stdout.toString().trim() || 100);

// An install that has not finished by then has failed (a GiB takes seconds).
const INSTALL_BOUND_MS = 300000;

const now = () => performance.now();
const started = now();
// Where the run is, before its first figures: starting the launcher and
// signing in can take minutes on a loaded machine.
const step = (text) => console.log(`[${((now() - started) / 1000).toFixed(1)} s] ${text}`);
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

const FILE_SERVER = join(repoRoot, 'build/bench/download/bench_download_server');

// Seconds the launcher's SHA-256 takes over the file's bytes in memory.
function hashOnlySeconds() {
  const run = spawnSync(FILE_SERVER, ['--hash-only', String(SIZE)]);
  if (run.status !== 0) throw new Error('the hash-only run failed');
  return Number(run.stdout.toString().trim());
}

// Seconds the disk takes to write the file's bytes and flush them.
function diskSeconds(file) {
  const run = spawnSync(FILE_SERVER, ['--write-only', file, String(SIZE)]);
  rmSync(file, { force: true });
  if (run.status !== 0) throw new Error('the write-only run failed');
  return Number(run.stdout.toString().trim());
}

async function startFileServer() {
  const server = spawn(FILE_SERVER, [String(SIZE)], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const line = await new Promise((resolve, reject) => {
    createInterface({ input: server.stdout }).once('line', resolve);
    server.once('exit', (code) => reject(new Error(`file server ended (${code})`)));
  });
  const [port, sha256] = line.trim().split(' ');
  return { url: `http://127.0.0.1:${port}/file`, sha256, stop: () => server.kill() };
}

// Processes below `pid`, with their names.
function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push({ pid: Number(entry), name });
    } catch {
      // ended meanwhile
    }
  }
  const found = [];
  const walk = (p) => {
    for (const child of children.get(p) ?? []) {
      found.push(child);
      walk(child.pid);
    }
  };
  walk(pid);
  return found;
}

// User + system CPU seconds of one process.
function cpuSeconds(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / TICKS;
}

// The page side of the measurement: frame gaps, the click, the first frame
// that shows Open on the card, and every download-progress event it receives.
const PROBE = `
  const [app, slug] = arguments;
  const p = { slug, gaps: [], ends: [], last: performance.now(), clickAt: 0, openAt: 0, failed: '', events: 0, deliveries: 0, inDelivery: false, deliveryMs: 0, outOfOrder: 0, lastDownloaded: -1, on: true };
  window.__installProbe = p;
  // Without frames (BENCH_INSTALL_NO_FRAMES) the probe looks every 50 ms
  // instead: shows what asking for every frame adds to the web process.
  const next = window.__installProbeNoFrames ? (f) => setTimeout(() => f(performance.now()), 50) : requestAnimationFrame;
  // The card is found once: searching the whole document in every frame would
  // cost the web process more than the install it measures.
  const card = document.evaluate("//*[normalize-space(.)='" + app + "']/ancestor::*[.//button][1]", document, null, 9, null).singleNodeValue;
  if (!card) throw new Error('no card for ' + app);
  const frame = (t) => {
    // Counted from the probe's start, so a page frozen from the click on shows too.
    p.gaps.push(t - p.last);
    p.ends.push(t);
    p.last = t;
    if (p.clickAt && !p.openAt && [...card.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Open')) p.openAt = t;
    // A failed install shows its reason on the card and never reaches Open.
    if (p.clickAt && !p.openAt && !p.failed) p.failed = card.querySelector('[role=alert]')?.textContent ?? '';
    if (p.on) next(frame);
  };
  next(frame);
  document.addEventListener('click', () => { if (!p.clickAt) p.clickAt = performance.now(); }, true);
  // One listener function for every run, created by the first, so that the
  // page's deliveries call the same probe in every run and the runs compare.
  window.__installProbeListener ??= (e) => {
    const p = window.__installProbe;
    if (!e || e.slug !== p.slug) return;
    p.events += 1;
    // Events delivered by one script evaluation arrive before any microtask runs.
    if (!p.inDelivery) {
      p.deliveries += 1;
      p.inDelivery = true;
      const start = performance.now();
      // This listener is the first one, so its microtask runs once the whole
      // evaluation (every listener of every event in it) is done.
      queueMicrotask(() => {
        p.inDelivery = false;
        p.deliveryMs += performance.now() - start;
      });
    }
    if (e.downloaded < p.lastDownloaded) p.outOfOrder += 1;
    p.lastDownloaded = e.downloaded;
  };
  return window.__CORVANE__.listen('download-progress', window.__installProbeListener).then((stop) => { p.stop = stop; return true; });
`;

// Waits in the page until Open shows (one WebDriver request for the whole
// install: polling through WebDriver would itself cost the web process CPU),
// or the card shows an error, or the bound passes.
const AWAIT_PROBE = `
  const [boundMs] = arguments;
  const p = window.__installProbe;
  return new Promise((resolve) => {
    const check = () => {
      if (p.failed) return resolve({ failed: p.failed });
      if (!p.openAt && performance.now() - p.clickAt > boundMs) return resolve({ failed: 'no Open within ' + boundMs / 1000 + ' s' });
      if (!p.openAt) return setTimeout(check, 50);
      p.on = false;
      if (p.stop) p.stop();
      const during = p.gaps.slice(0);
      const longest = during.indexOf(Math.max(...during));
      resolve({ wallMs: p.openAt - p.clickAt, longestGapMs: Math.max(0, ...during), gapsOver100: during.filter((g) => g > 100).length,
                longestGapEndsAfterClickMs: longest < 0 ? 0 : p.ends[longest] - p.clickAt,
                frames: during.length, events: p.events, deliveries: p.deliveries, deliveryMs: p.deliveryMs, outOfOrder: p.outOfOrder, downloaded: p.lastDownloaded });
    };
    check();
  });
`;

async function curlRun(url, file) {
  const t0 = now();
  const curl = spawnSync('curl', ['-s', url, '-o', file]);
  const ms = now() - t0;
  if (curl.status !== 0 || statSync(file).size !== SIZE) throw new Error('curl failed');
  rmSync(file);
  return ms;
}

async function installRun(launcher, processes) {
  if (process.env.BENCH_INSTALL_NO_FRAMES) await launcher.script('window.__installProbeNoFrames = true;');
  await launcher.script(PROBE, APP, SLUG);
  const install = await cardButton(launcher, APP, 'Install');
  const before = processes.map(({ pid }) => cpuSeconds(pid));
  const t0 = now();
  await install.click();
  const result = await launcher.script(AWAIT_PROBE, INSTALL_BOUND_MS);
  if (result.failed) throw new Error(`the install did not finish: ${result.failed}`);
  const benchWall = (now() - t0) / 1000;
  const cpu = processes.map(({ pid }, i) => cpuSeconds(pid) - before[i]);
  return { ...result, benchWall, cpu };
}

async function uninstall(launcher, profile) {
  await (await cardButton(launcher, APP, 'Uninstall')).click();
  await launcher.waitText(`Uninstall ${APP}?`);
  const buttons = await launcher.driver.findElements(launcher.byText('Uninstall', 'button'));
  await buttons[buttons.length - 1].click();
  await cardButton(launcher, APP, 'Install');
  await waitFor(async () => {
    try {
      return readdirSync(profile.appFolder(SLUG)).length === 0;
    } catch {
      return true;
    }
  }, 'the app folder to empty');
}

const fmt = (n, d = 2) => n.toFixed(d);

step('starting the file server (it hashes the file first)');
const files = await startFileServer();
step('starting the demo service');
const stack = await startDemoService();
const sides = [];

// One launcher build, signed in, with its processes.
async function openSide(name, binary) {
  const profile = new Profile(`bench-install-${name}`);
  const side = { name, binary, profile, rows: [] };
  sides.push(side);
  step(`starting the launcher (${name}: ${binary})`);
  side.launcher = await Launcher.open(profile, { binary });
  await side.launcher.driver.manage().setTimeouts({ script: INSTALL_BOUND_MS + 60000 });
  step(`signing in (${name})`);
  await signIn(side.launcher, stack.email, stack.password);
  await cardButton(side.launcher, APP, 'Install');
  const tree = descendants(side.launcher.driverProcess.pid);
  const ui = tree.find((p) => p.name === 'corvane');
  const web = ui && descendants(ui.pid).find((p) => p.name.startsWith('WebKitWebProc'));
  if (!ui || !web) throw new Error(`launcher processes not found: ${JSON.stringify(tree)}`);
  side.processes = [ui, web];
  if (process.env.BENCH_INSTALL_SHOW_PIDS) console.log(`processes: launcher ${ui.pid}, web ${web.pid}`);
  return side;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
const best = (xs) => Math.min(...xs);

try {
  await stack.control('app-release', {
    slug: SLUG,
    version: '9.0.0',
    file: { url: files.url, sha256: files.sha256, size: SIZE, fileName: 'quill-bench.bin' },
  });
  const after = await openSide('this build', launcherBinary);
  if (BEFORE) await openSide('before', BEFORE);

  console.log(`install: ${SIZE} bytes from ${files.url}; load average before ${load()}`);
  // What the web process spends with the frame probe running and nothing to
  // do: the floor under its share during an install.
  {
    const { launcher, processes } = after;
    const web = processes[1];
    await launcher.script(PROBE, APP, SLUG);
    const before = cpuSeconds(web.pid);
    const t0 = now();
    await sleep(5000);
    const share = (cpuSeconds(web.pid) - before) / ((now() - t0) / 1000);
    await launcher.script('window.__installProbe.on = false; window.__installProbe.stop?.();');
    console.log(`at rest with the frame probe: web process CPU ${fmt(100 * share, 0)} % of the wall time`);
  }
  for (let run = 1; run <= RUNS; run++) {
    const curl = (await curlRun(files.url, join(after.profile.root, 'curl.bin'))) / 1000;
    const hash = hashOnlySeconds();
    const disk = diskSeconds(join(after.profile.root, 'disk.bin'));
    // In time: the longer of the two (the slower pace); and of the three.
    const ceiling = Math.max(curl, hash);
    const diskCeiling = Math.max(curl, hash, disk);
    console.log(`run ${run}: curl -o ${fmt(curl)} s; SHA-256 alone ${fmt(hash)} s; disk write+flush alone ${fmt(disk)} s`);
    for (const side of sides) {
      const r = await installRun(side.launcher, side.processes);
      const wall = r.wallMs / 1000;
      const row = { curl, hash, disk, wall, ceiling, toCeiling: wall / ceiling, toDiskCeiling: wall / diskCeiling,
                    ui: r.cpu[0], web: r.cpu[1], webShare: r.cpu[1] / r.benchWall, gap: r.longestGapMs, over100: r.gapsOver100 };
      side.rows.push(row);
      console.log(`  ${side.name}: click→Open ${fmt(wall)} s (${fmt(row.toCeiling)}× the ceiling max(curl -o, SHA-256 alone),` +
        ` ${fmt(row.toDiskCeiling)}× max(curl -o, SHA-256, disk write+flush), ${fmt(wall / curl)}× curl -o);` +
        ` CPU launcher ${fmt(row.ui)} s, web process ${fmt(row.web)} s (${fmt(100 * row.webShare, 0)} % of the wall time);` +
        ` longest frame gap ${fmt(row.gap, 0)} ms (ending ${fmt(r.longestGapEndsAfterClickMs, 0)} ms after the click) over ${r.frames} frames, ${row.over100} gaps over 100 ms;` +
        ` ${r.events} progress events in ${r.deliveries} deliveries taking ${fmt(r.deliveryMs / 1000)} s${r.outOfOrder ? `, ${r.outOfOrder} OUT OF ORDER` : ''}, last at ${r.downloaded} bytes;` +
        ` load ${load().split(' ')[0]}`);
      if (r.downloaded !== SIZE || r.outOfOrder) throw new Error('the page missed progress events or got them out of order');
      await uninstall(side.launcher, side.profile);
    }
  }

  for (const side of sides) {
    const rows = side.rows;
    const wallRatio = best(rows.map((r) => r.wall)) / best(rows.map((r) => r.curl));
    const medianRatio = median(rows.map((r) => r.wall / r.curl));
    console.log(
      `install (${side.name}): best click→Open ${fmt(best(rows.map((r) => r.wall)))} s, best curl -o ${fmt(best(rows.map((r) => r.curl)))} s:` +
        ` ratio ${fmt(wallRatio)} (median of the runs' ratios ${fmt(medianRatio)}; goal <= 1.15);` +
        ` web process CPU ${fmt(100 * median(rows.map((r) => r.webShare)), 0)} % of the wall time (median; goal <= 20 %);` +
        ` launcher CPU ${fmt(median(rows.map((r) => r.ui)))} s (median);` +
        ` longest frame gap ${fmt(Math.max(...rows.map((r) => r.gap)), 0)} ms (goal: none over 100 ms);` +
        ` load average after ${load()}`,
    );
    // The launcher receives and writes like curl -o and checks the file's
    // SHA-256 as it arrives: no install can be quicker than the slower of the two.
    console.log(
      `  against the ceiling max(curl -o, SHA-256 alone), per run: ${rows.map((r) => fmt(r.toCeiling)).join(', ')};` +
        ` best ${fmt(best(rows.map((r) => r.toCeiling)))}, median ${fmt(median(rows.map((r) => r.toCeiling)))} (goal <= 1.15)`,
    );
    console.log(
      `  against max(curl -o, SHA-256 alone, disk write+flush), per run: ${rows.map((r) => fmt(r.toDiskCeiling)).join(', ')};` +
        ` best ${fmt(best(rows.map((r) => r.toDiskCeiling)))}, median ${fmt(median(rows.map((r) => r.toDiskCeiling)))}` +
        ' (what an install whose file must reach the disk can reach)',
    );
  }
  const rows = after.rows;
  const bestHash = best(rows.map((r) => r.hash));
  console.log(
    `  ceiling: best SHA-256 alone over the file in memory, one thread, ${fmt(bestHash)} s;` +
      ` best disk write+flush ${fmt(best(rows.map((r) => r.disk)))} s;` +
      ` best click→Open / SHA-256 ${fmt(best(rows.map((r) => r.wall)) / bestHash)};` +
      ` SHA-256 / best curl -o ${fmt(bestHash / best(rows.map((r) => r.curl)))} (the best ratio any install that checks the file can reach here)`,
  );
} finally {
  for (const side of sides) {
    await side.launcher?.close();
    side.profile.endPrograms();
    rmSync(side.profile.root, { recursive: true, force: true });
  }
  await stack.service.close();
  files.stop();
}
