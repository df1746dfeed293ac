// The interface at scale, in Debian's Chromium against the real binary in browser mode: opening
// big sites, the status scan, quick search, long entries (opening, typing beside a plain
// textarea, scrolling) and the first screen's script size. Prints one table of medians beside
// their goals. Exits non-zero only when the harness itself fails, not on a missed goal.
// Run: node bench/ui/browser.mjs [--verbose]   (BENCH_UI_RUNS, default 5: runs per figure)
import { writeFile } from 'node:fs/promises';
import os from 'node:os';
import { gzipSync } from 'node:zlib';
// First: the copy of the program measured, before app.mjs reads its path.
import { source as programSource } from './pin_binary.mjs';
import { cleanupStack, copyDemoSite, launchBrowser, startApp, tempDir } from '../../e2e/support/app.mjs';
import { figureTable, median, percentile, under } from './figures.mjs';
import { pageProbes } from './probes.mjs';
import { LONG_COLLECTION, NAME_QUERY, longEntryFirstLine, longEntryPath, longEntryText, writeSite } from './make_site.mjs';
import * as steps from './steps.mjs';

const RUNS = Number(process.env.BENCH_UI_RUNS ?? 5);
const VERBOSE = process.argv.includes('--verbose') || process.env.BENCH_UI_VERBOSE === '1';
const SEED = 20_261_216;
const STATUS_COLLECTION = 'blog';
const LONG_SIZES = [1000, 10_000, 100_000];
const SCROLLED_SIZES = [10_000, 100_000];
// A key in a 100,000-line textarea takes seconds: its reference is typed in the first run only
// (same browser, same bench) and each run's editor is compared with it. Smaller ones pair per run.
const TEXTAREA_ONCE = [100_000];
// Sixty plain keys: nothing that opens a completion or makes markup.
const TYPED = 'the quick brown fox jumps over a lazy dog while rivers run o';
const SCRIPT_BUDGET = 110 * 1024;

const fmt = (n) => n.toLocaleString('en');
const loadAverage = () => os.loadavg().map((load) => load.toFixed(2)).join(' ');
const startedAt = Date.now();
const progress = (text) => console.log(`  [${String(Math.round((Date.now() - startedAt) / 1000)).padStart(4)} s] ${text}`);

/** Values per figure over the runs, or the error that stopped it. */
function collector() {
  const figures = new Map();
  const entry = (name) => {
    if (!figures.has(name)) figures.set(name, { values: [] });
    return figures.get(name);
  };
  return {
    value: (name, value) => entry(name).values.push(value),
    error: (name, err) => {
      const figure = entry(name);
      figure.failed = (figure.failed ?? 0) + 1;
      if (figure.error === undefined) figure.error = err;
    },
    get: (name) => figures.get(name) ?? { values: [], error: new Error('not measured') },
  };
}

/**
 * Runs `body(page, context)` on a fresh app and browser, the project (if any) opened at start,
 * the probes in the page. `project` may be a function of the clean-up stack that makes it.
 */
async function withPage(project, body, { probes = true, markdownTab = false, waitUntil = 'load', watch = () => {} } = {}) {
  const cleanup = cleanupStack();
  try {
    const app = await startApp(cleanup, typeof project === 'function' ? await project(cleanup) : project);
    const context = await launchBrowser(cleanup);
    if (probes) await context.addInitScript(pageProbes);
    // The body editor shows only on the Markdown tab, the one a writer keeps (the page remembers it).
    if (markdownTab) await context.addInitScript(() => window.localStorage.setItem('tessaline-editor-tab', 'markdown'));
    const page = context.pages()[0] ?? (await context.newPage());
    const pageErrors = [];
    page.on('pageerror', (err) => pageErrors.push(err.message));
    watch(page);
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(app.url, { waitUntil });
    try {
      return await body(page, context);
    } catch (err) {
      if (pageErrors.length > 0) err.message += ` (page errors: ${pageErrors.join('; ')})`;
      throw err;
    }
  } finally {
    await cleanup.run();
  }
}

// Measures the figures of one run; a failure marks them and lets the rest go on. Answers
// whether it went through: a run loop stops at the first failed run rather than wait out the
// same failure again.
async function attempt(figures, names, body) {
  try {
    await body();
    return true;
  } catch (err) {
    console.log(`  FAILED ${names[0]}: ${err.message.split('\n')[0]}`);
    for (const name of names) figures.error(name, err);
    return false;
  }
}

async function openBigSites(figures, sites) {
  for (const [size, site] of sites) {
    for (let run = 1; run <= RUNS; run++) {
      progress(`sidebar and quick search, ${fmt(size)} entries, run ${run}/${RUNS}`);
      const searching = ['qs open', 'qs key p50', 'qs key max', 'input key p50', 'input key max'];
      const ran = await attempt(figures, [`shown ${size}`, ...searching], () =>
        withPage(site, async (page, context) => {
          figures.value(`shown ${size}`, await steps.sidebarShown(page));
          if (size !== 10_000) return;
          await attempt(figures, searching, async () => {
            const search = await steps.quickSearch(page, NAME_QUERY);
            figures.value('qs open', search.open);
            figures.value('qs key p50', median(search.keys));
            figures.value('qs key max', Math.max(...search.keys));
            // The same keys in a bare field of the same browser: what a frame costs here at all.
            await steps.mainThreadIdle(page);
            const plain = await steps.typeInPage(await steps.inputPage(context), NAME_QUERY);
            figures.value('input key p50', median(plain));
            figures.value('input key max', Math.max(...plain));
          });
        }));
      if (!ran) break;
    }
  }
}

async function statusScan(figures, site) {
  for (let run = 1; run <= RUNS; run++) {
    progress(`status scan of ${STATUS_COLLECTION} (2,500 entries), run ${run}/${RUNS}`);
    const ran = await attempt(figures, ['status', 'long tasks', 'longest task'], () =>
      withPage(site, async (page) => {
        await steps.sidebarShown(page);
        figures.value('status', await steps.statusesSettled(page, STATUS_COLLECTION));
        const tasks = await steps.longTasksWhileIdle(page, 3000);
        figures.value('long tasks', tasks.length);
        figures.value('longest task', tasks.length > 0 ? Math.max(...tasks) : 0);
      }));
    if (!ran) break;
  }
}

async function longEntries(figures, site) {
  for (const lines of LONG_SIZES) {
    const entryPath = longEntryPath(lines);
    const text = longEntryText(lines);
    let reference;
    for (let run = 1; run <= RUNS; run++) {
      progress(`entry of ${fmt(lines)} lines, run ${run}/${RUNS}`);
      // The typing of the last run was saved; every run starts from the same text.
      await writeFile(`${site}/src/content/${entryPath}`, text);
      const typing = ['type p50', 'type p95', 'textarea p50', 'textarea p95', 'type ratio'].map((name) => `${name} ${lines}`);
      const scrolling = SCROLLED_SIZES.includes(lines) ? [`scroll max ${lines}`, `scroll slow ${lines}`] : [];
      const ran = await attempt(figures, [`open ${lines}`, ...scrolling, ...typing], () =>
        withPage(site, async (page, context) => {
          await steps.sidebarShown(page);
          await steps.showEntryRow(page, entryPath);
          figures.value(`open ${lines}`, await steps.openEntry(page, entryPath, longEntryFirstLine(lines)));
          if (SCROLLED_SIZES.includes(lines)) {
            await attempt(figures, scrolling, async () => {
              const gaps = await steps.scrollEditor(page, 40, 400);
              figures.value(`scroll max ${lines}`, Math.max(...gaps));
              figures.value(`scroll slow ${lines}`, gaps.filter((gap) => gap > 33).length);
            });
          }
          await attempt(figures, typing, async () => {
            await steps.cursorToMiddle(page);
            const typed = await steps.typeInPage(page, TYPED);
            figures.value(`type p50 ${lines}`, percentile(typed, 50));
            figures.value(`type p95 ${lines}`, percentile(typed, 95));
            if (reference === undefined || !TEXTAREA_ONCE.includes(lines)) {
              const plain = await steps.typeInPage(await steps.textareaPage(context, text), TYPED);
              reference = { p50: percentile(plain, 50), p95: percentile(plain, 95) };
              figures.value(`textarea p50 ${lines}`, reference.p50);
              figures.value(`textarea p95 ${lines}`, reference.p95);
            }
            figures.value(`type ratio ${lines}`, percentile(typed, 95) / reference.p95);
          });
        }, { markdownTab: true }));
      if (!ran) break;
    }
  }
}

/** The gzip -9 size of every script the first screen loads, up to network idle and a second. */
async function firstScreenScripts(figures, name, project) {
  progress(`first screen's scripts, ${name}`);
  await attempt(figures, [`scripts ${name}`], async () => {
    const bodies = [];
    const watch = (page) =>
      page.on('response', (response) => {
        const type = response.headers()['content-type'] ?? '';
        if (response.request().resourceType() === 'script' || type.includes('javascript')) {
          bodies.push(response.body().then((body) => ({ url: response.url(), body })));
        }
      });
    // A deliberate quiet second after network idle: scripts loaded lazily then count too.
    const quietSecond = () => new Promise((resolve) => setTimeout(resolve, 1000));
    const scripts = await withPage(project, async () => {
      await quietSecond();
      return Promise.all(bodies);
    }, { probes: false, waitUntil: 'networkidle', watch });
    let total = 0;
    for (const { url, body } of scripts) {
      const size = gzipSync(body, { level: 9 }).length;
      total += size;
      if (VERBOSE) console.log(`    ${fmt(size).padStart(9)} B gzip  ${fmt(body.length).padStart(9)} B  ${new URL(url).pathname}`);
    }
    figures.value(`scripts ${name}`, total);
  });
}

function table(figures) {
  const out = figureTable();
  const row = (name, key, unit, goal) => {
    const figure = figures.get(key);
    // A figure some runs measured is shown, with how many failed; the error is printed above.
    if (figure.values.length === 0) out.fail(name, figure.error);
    else out.add(name, figure.values, unit, goal, figure.failed ?? 0);
  };
  const second = under(1000, '< 1000 ms');
  row('project opened to sidebar shown, 2,500 entries', 'shown 2500', 'ms', second);
  row('project opened to sidebar shown, 10,000 entries', 'shown 10000', 'ms', second);
  row('statuses settled, opened 2,500-entry collection', 'status', 'ms', under(2000, '< 2000 ms'));
  row('  long tasks in 3 s idle after it', 'long tasks', '', under(1, 'none over 50 ms'));
  row('  longest of them', 'longest task', 'ms');
  row('quick search open, 10,000 entries', 'qs open', 'ms', under(100, '< 100 ms'));
  row(`  keystroke to frame, median ("${NAME_QUERY}")`, 'qs key p50', 'ms', under(16, '< 16 ms'));
  row('  keystroke to frame, max', 'qs key max', 'ms', under(16, '< 16 ms'));
  row('  bare text field, same keys, median', 'input key p50', 'ms');
  row('  bare text field, same keys, max', 'input key max', 'ms');
  for (const lines of LONG_SIZES) {
    row(`entry opened, ${fmt(lines)} lines`, `open ${lines}`, 'ms', under(300, '< 300 ms'));
  }
  const ratioGoals = { 10_000: under(1.25, '≤ 1.25×', true), 100_000: under(2, '≤ 2×', true) };
  for (const lines of LONG_SIZES) {
    row(`typing, ${fmt(lines)} lines, p50`, `type p50 ${lines}`, 'ms');
    row(`typing, ${fmt(lines)} lines, p95`, `type p95 ${lines}`, 'ms');
    row('  textarea, same text, p50', `textarea p50 ${lines}`, 'ms');
    row('  textarea, same text, p95', `textarea p95 ${lines}`, 'ms');
    row('  p95 / textarea p95', `type ratio ${lines}`, '×', ratioGoals[lines]);
  }
  for (const lines of SCROLLED_SIZES) {
    row(`scrolling, ${fmt(lines)} lines, longest frame`, `scroll max ${lines}`, 'ms', under(33, '≤ 33 ms', true));
    row('  frames over 33 ms', `scroll slow ${lines}`, '', under(1, 'none'));
  }
  row("first screen's scripts, gzip -9, demo project", 'scripts demo', 'B', under(SCRIPT_BUDGET, `< ${fmt(SCRIPT_BUDGET)} B`));
  row("first screen's scripts, gzip -9, no project", 'scripts none', 'B', under(SCRIPT_BUDGET, `< ${fmt(SCRIPT_BUDGET)} B`));
  return out;
}

// The program starts and Chromium shows its page; without them nothing can be measured.
async function preflight() {
  if (!Number.isInteger(RUNS) || RUNS < 1) throw new Error(`BENCH_UI_RUNS must be a whole number from 1, not "${process.env.BENCH_UI_RUNS}"`);
  await withPage(undefined, async () => {}, { probes: false });
}

async function main() {
  console.log(`== bench-ui: the interface at scale (${RUNS} runs per figure)`);
  console.log(`load average at start: ${loadAverage()}  (${os.cpus().length} cores)`);
  console.log(`program: a copy of ${programSource} taken at start`);
  await preflight();
  const cleanup = cleanupStack();
  const figures = collector();
  try {
    const root = await tempDir(cleanup, 'bench-ui');
    progress('writing the sites');
    const small = await writeSite(`${root}/site-2500`, { seed: SEED, collections: { [STATUS_COLLECTION]: 2500 } });
    const big = await writeSite(`${root}/site-10000`, {
      seed: SEED + 1,
      collections: { [STATUS_COLLECTION]: 2500, docs: 3000, journal: 2500, notes: 2000 },
      longLines: LONG_SIZES,
    });
    progress(`${fmt(small.entries)} and ${fmt(big.entries)} entries (${LONG_COLLECTION}: ${LONG_SIZES.map(fmt).join(', ')} lines)`);

    await openBigSites(figures, [[2500, small.root], [10_000, big.root]]);
    await statusScan(figures, big.root);
    await longEntries(figures, big.root);
    await firstScreenScripts(figures, 'demo', (stack) => copyDemoSite(stack));
    await firstScreenScripts(figures, 'none', undefined);
  } finally {
    await cleanup.run();
  }
  console.log('');
  table(figures).print();
  console.log('');
  console.log(`load average at end: ${loadAverage()}; ${Math.round((Date.now() - startedAt) / 1000)} s in all`);
}

main().catch((err) => {
  console.error(`bench-ui: harness error: ${err.stack ?? err}`);
  process.exit(1);
});
