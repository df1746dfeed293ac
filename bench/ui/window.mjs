// The desktop window's memory and start-up, beside a bare WebKitGTK window measured in the same
// run. Every window runs under one virtual X display (the script starts itself again under
// xvfb-run), with a fresh home and in-memory GSettings.
//
//   node bench/ui/window.mjs        (BENCH_UI_RUNS=3: rounds; TESSALINE_BIN: the program)
//
// Memory: PSS summed over a window's process tree (the shell and its WebKit web and network
// processes) once it is idle: shown, then its sum moving less than 1% over 2 s. Start-up: from
// spawning the process to the line the window prints, when asked, once the interface is painted.
import { spawn, execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const MEMORY_GOAL = 1.15; // app on the demo site / bare window on about:blank
const STARTUP_GOAL_MS = 2500;
const IDLE_WINDOW_MS = 2000;
const IDLE_CHANGE = 0.01;
const IDLE_LIMIT_MS = 30000; // after this the figure is taken as it stands, marked unsettled
const SHOWN_LIMIT_MS = 60000;
const SAMPLE_MS = 250;
const CLOCK_TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const runs = Number(process.env.BENCH_UI_RUNS ?? 3);
const binary = process.env.TESSALINE_BIN ?? path.join(repo, 'build/bin/tessaline');

if (!process.env.BENCH_UI_XVFB) {
  // -a alone starts looking at :99, as other suites' xvfb-run do: two starting together may both
  // pick it, and one then loses its display.
  const first = String(200 + Math.floor(Math.random() * 700));
  const child = spawn('xvfb-run', ['-a', '-n', first, '-s', '-screen 0 1280x800x24 -nolisten tcp', process.execPath,
    fileURLToPath(import.meta.url)], { stdio: 'inherit', env: { ...process.env, BENCH_UI_XVFB: '1' } });
  child.on('exit', (code, signal) => process.exit(signal ? 1 : code));
} else {
  await main();
}

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), 'tessaline-window-bench-'));
  try {
    const bare = path.join(work, 'bare_window');
    execFileSync('sh', ['-c', `cc -O2 -o '${bare}' '${path.join(repo, 'bench/ui/bare_window.c')}' ` +
      '$(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)'], { stdio: 'inherit' });
    const results = { app: [], blank: [], page: [] };
    for (let round = 1; round <= runs; round++) {
      // Taking turns, so a slow spell of the machine falls on all three alike.
      results.app.push(await measureApp(work, round));
      results.blank.push(await measureBare(work, round, bare, null));
      results.page.push(await measureBare(work, round, bare, binary));
      console.error(`round ${round}/${runs}: app ${mib(results.app.at(-1).total)} MiB, ` +
        `bare blank ${mib(results.blank.at(-1).total)} MiB, bare page ${mib(results.page.at(-1).total)} MiB`);
    }
    report(results);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// A fresh home and copy of the demo site for one window.
function freshPlace(work, name) {
  const place = mkdtempSync(path.join(work, `${name}-`));
  const site = path.join(place, 'site');
  const skipped = new Set(['node_modules', '.astro', 'dist']);
  cpSync(path.join(repo, 'examples/demo-site'), site, {
    recursive: true,
    filter: (source) => !skipped.has(path.basename(source)),
  });
  const env = { ...process.env, GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1' };
  for (const variable of ['HOME', 'XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME']) {
    env[variable] = path.join(place, variable);
  }
  delete env.BENCH_UI_XVFB;
  return { site, env };
}

async function measureApp(work, round) {
  const { site, env } = freshPlace(work, `app-${round}`);
  env.TESSALINE_REPORT_STARTUP = '1';
  const started = performance.now();
  const app = startProcess(binary, ['--port', '0', '--no-open', site], env);
  try {
    await app.waitLine(/^http:\/\/127\.0\.0\.1:\d+\//, 'stdout');
    const shown = await app.waitLine(/^tessaline: interface shown after (\d+) ms$/, 'stderr');
    const shownMs = performance.now() - started;
    const cpuMs = cpuTimeMs(app.child.pid);
    const memory = await idleMemory(app.child.pid);
    return { ...memory, shownMs, cpuMs, ownCountMs: Number(shown[1]) };
  } finally {
    await app.stop();
  }
}

// The bare window on about:blank (server null) or on the interface of a program serving it.
async function measureBare(work, round, bare, server) {
  const { site, env } = freshPlace(work, `bare-${round}`);
  let served = null;
  let url = 'about:blank';
  try {
    if (server) {
      served = startProcess(server, ['--serve', '--port', '0', '--no-open', site], env);
      url = (await served.waitLine(/^http:\/\/127\.0\.0\.1:\d+\/\S*$/, 'stdout'))[0];
    }
    const started = performance.now();
    const window = startProcess(bare, [url], { ...env, BARE_WINDOW_REPORT: '1' });
    try {
      await window.waitLine(server ? /^bare: shown$/ : /^bare: loaded$/, 'stderr');
      const shownMs = performance.now() - started;
      const cpuMs = cpuTimeMs(window.child.pid);
      return { ...(await idleMemory(window.child.pid)), shownMs, cpuMs };
    } finally {
      await window.stop();
    }
  } finally {
    await served?.stop();
  }
}

// A started program whose output lines can be waited for.
function startProcess(file, args, env) {
  const child = spawn(file, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const lines = { stdout: [], stderr: [] };
  const waiters = [];
  let exited = false;
  for (const stream of ['stdout', 'stderr']) {
    let partial = '';
    child[stream].on('data', (chunk) => {
      const parts = (partial + chunk).split('\n');
      partial = parts.pop();
      lines[stream].push(...parts);
      [...waiters].forEach((wake) => wake()); // a woken waiter leaves the list
    });
  }
  const ended = new Promise((resolve) => child.on('exit', () => {
    exited = true;
    [...waiters].forEach((wake) => wake());
    resolve();
  }));
  return {
    child,
    waitLine(pattern, stream) {
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => finish(new Error(`${path.basename(file)}: no line ${pattern} ` +
          `within ${SHOWN_LIMIT_MS} ms; stderr:\n${lines.stderr.join('\n')}`)), SHOWN_LIMIT_MS);
        const finish = (error, match) => {
          clearTimeout(timer);
          waiters.splice(waiters.indexOf(check), 1);
          error ? reject(error) : resolve(match);
        };
        const check = () => {
          for (const line of lines[stream]) {
            const match = line.match(pattern);
            if (match) return finish(null, match);
          }
          if (exited) finish(new Error(`${path.basename(file)} ended; stderr:\n${lines.stderr.join('\n')}`));
        };
        waiters.push(check);
        check();
      });
    },
    // SIGTERM, then SIGKILL for whatever of its tree is left after a while.
    async stop() {
      const tree = processTree(child.pid).map((pid) => ({ pid, name: readProc(pid, 'comm') }));
      if (!exited) child.kill('SIGTERM');
      const deadline = Date.now() + 10000;
      while (!exited && Date.now() < deadline) await sleep(50);
      // Only what is still the same process: a number may have been handed on meanwhile.
      for (const { pid, name } of tree) {
        if (name && readProc(pid, 'comm') === name) {
          try { process.kill(pid, 'SIGKILL'); } catch { /* already gone */ }
        }
      }
      await ended;
    },
  };
}

// Waits until the tree's PSS has settled and answers its split.
async function idleMemory(pid) {
  const samples = [];
  const since = performance.now();
  let settled = false;
  for (;;) {
    const now = performance.now();
    samples.push({ at: now, total: sample(pid).total });
    while (samples.length && samples[0].at < now - IDLE_WINDOW_MS) samples.shift();
    const totals = samples.map((s) => s.total);
    const full = now - since >= IDLE_WINDOW_MS;
    if (full && Math.max(...totals) <= Math.min(...totals) * (1 + IDLE_CHANGE)) {
      settled = true;
      break;
    }
    if (now - since > IDLE_LIMIT_MS) break;
    await sleep(SAMPLE_MS);
  }
  return { ...sample(pid), settled };
}

// PSS in KiB of the process and its descendants, by kind, and the shell's threads.
function sample(pid) {
  const split = { total: 0, shell: 0, web: 0, network: 0, other: 0, threads: threadCount(pid) };
  for (const member of processTree(pid)) {
    const pss = pssKiB(member);
    const kind = member === pid ? 'shell' : processKind(member);
    split[kind] += pss;
    split.total += pss;
  }
  return split;
}

// CPU time (user and system) the tree has used so far: what start-up costs, whatever else
// the machine is doing meanwhile.
function cpuTimeMs(pid) {
  let ticks = 0;
  for (const member of processTree(pid)) {
    const stat = readProc(member, 'stat');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    ticks += Number(fields[11] ?? 0) + Number(fields[12] ?? 0); // utime, stime
  }
  return (ticks * 1000) / CLOCK_TICKS_PER_SECOND;
}

function processKind(pid) {
  const name = readProc(pid, 'comm').trim();
  if (name.startsWith('WebKitWebProces')) return 'web';
  if (name.startsWith('WebKitNetworkPr')) return 'network';
  return 'other';
}

function pssKiB(pid) {
  const match = readProc(pid, 'smaps_rollup').match(/^Pss:\s+(\d+) kB/m);
  return match ? Number(match[1]) : 0;
}

function threadCount(pid) {
  const match = readProc(pid, 'status').match(/^Threads:\s+(\d+)/m);
  return match ? Number(match[1]) : 0;
}

function processTree(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = readProc(entry, 'stat');
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const tree = [];
  const pending = [root];
  while (pending.length) {
    const pid = pending.pop();
    tree.push(pid);
    pending.push(...(children.get(pid) ?? []));
  }
  return tree;
}

function readProc(pid, name) {
  try {
    return readFileSync(`/proc/${pid}/${name}`, 'utf8');
  } catch {
    return ''; // it ended meanwhile
  }
}

function report({ app, blank, page }) {
  const line = (label, values, unit, digits) => {
    const sorted = [...values].sort((a, b) => a - b);
    const fmt = (v) => v.toFixed(digits);
    return `  ${label.padEnd(26)} ${fmt(median(values)).padStart(7)} ${unit}  ` +
      `(${fmt(sorted[0])}-${fmt(sorted.at(-1))})`;
  };
  const split = (results) => ['shell', 'web', 'network', 'other']
    .filter((kind) => kind !== 'other' || results.some((r) => r.other > 0))
    .map((kind) => `${kind} ${mib(median(results.map((r) => r[kind])))}`).join(', ');
  const unsettled = [...app, ...blank, ...page].filter((r) => !r.settled).length;

  console.log(`Window memory, idle (PSS over the process tree, MiB; median of ${runs}, min-max)`);
  for (const [label, results] of [['app on the demo site', app], ['bare on about:blank', blank],
    ["bare on the app's page", page]]) {
    console.log(`${line(label, results.map((r) => r.total / 1024), 'MiB', 1)}  ${split(results)}`);
  }
  console.log(`  app shell threads          ${median(app.map((r) => r.threads))}`);
  if (unsettled) console.log(`  (${unsettled} of the windows had not settled after ${IDLE_LIMIT_MS} ms)`);
  const ratio = median(app.map((r) => r.total)) / median(blank.map((r) => r.total));
  const pageRatio = median(app.map((r) => r.total)) / median(page.map((r) => r.total));
  console.log(`  app / bare on about:blank  ${ratio.toFixed(2)}  goal <= ${MEMORY_GOAL}: ` +
    `${ratio <= MEMORY_GOAL ? 'met' : 'NOT met'}   (app / bare on the page ${pageRatio.toFixed(2)})`);

  console.log(`Start-up: spawn to the interface shown (ms; median of ${runs}, min-max)`);
  console.log(line('app', app.map((r) => r.shownMs), 'ms', 0) +
    `  its own count from process creation ${median(app.map((r) => r.ownCountMs))} ms`);
  console.log(line("bare on the app's page", page.map((r) => r.shownMs), 'ms', 0));
  console.log(line('app, CPU time until shown', app.map((r) => r.cpuMs), 'ms', 0));
  console.log(line("bare on the page, CPU time", page.map((r) => r.cpuMs), 'ms', 0));
  const startup = median(app.map((r) => r.shownMs));
  console.log(`  app                        goal < ${STARTUP_GOAL_MS} ms: ${startup < STARTUP_GOAL_MS ? 'met' : 'NOT met'}`);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function mib(kib) {
  return (kib / 1024).toFixed(1);
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
