// Helpers for driving the real tessaline binary from a real Chromium.
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { access, cp, mkdtemp, readFile, realpath, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const artifactsDir = path.join(repoRoot, 'e2e', 'artifacts');

const binary = process.env.TESSALINE_BIN ?? path.join(repoRoot, 'build', 'bin', 'tessaline');
const chromiumPath = process.env.CHROMIUM_BIN ?? '/usr/bin/chromium';
const STARTUP_TIMEOUT_MS = 20_000;
const STOP_TIMEOUT_MS = 10_000;

/** Runs deferred clean-up steps last-in first-out, attempting every step. */
export function cleanupStack() {
  const steps = [];
  return {
    defer(step) {
      steps.push(step);
    },
    async run() {
      const errors = [];
      while (steps.length > 0) {
        try {
          await steps.pop()();
        } catch (err) {
          errors.push(err);
        }
      }
      if (errors.length === 1) throw errors[0];
      if (errors.length > 1) throw new AggregateError(errors, 'Several clean-up steps failed');
    },
  };
}

/** A fresh, canonical temp folder that is removed at clean-up. */
export async function tempDir(cleanup, label) {
  const dir = await realpath(await mkdtemp(path.join(tmpdir(), `tessaline-${label}-`)));
  cleanup.defer(() => rm(dir, { recursive: true, force: true }));
  return dir;
}

const SKIPPED_AT_TOP = new Set(['node_modules', '.astro', 'dist']);

/** Copies examples/demo-site, without installed or generated folders, into a temp folder. */
export async function copyDemoSite(cleanup) {
  return copyExampleSite(cleanup, 'demo-site');
}

/** Copies the site examples/<name>, without installed or generated folders (Astro's collection
 * schemas stay), into a temp folder. */
export async function copyExampleSite(cleanup, name) {
  const source = path.join(repoRoot, 'examples', name);
  const project = await tempDir(cleanup, 'project');
  await cp(source, project, {
    recursive: true,
    filter: (from) => {
      const parts = path.relative(source, from).split(path.sep);
      if (parts[0] === '.astro') return parts.length === 1 || parts[1] === 'collections';
      return !SKIPPED_AT_TOP.has(parts[0]) && !parts.includes('node_modules');
    },
  });
  return project;
}

/** Copies the site `e2e/fixtures/<name>` into a temp folder. */
export async function copyFixtureSite(cleanup, name) {
  const project = await tempDir(cleanup, 'project');
  await cp(path.join(repoRoot, 'e2e', 'fixtures', name), project, { recursive: true });
  return project;
}

function waitForExit(child, timeoutMs) {
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve({ code: child.exitCode, signal: child.signalCode });
  }
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`tessaline did not exit within ${timeoutMs} ms`)), timeoutMs);
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal });
    });
  });
}

/**
 * Starts `tessaline --serve` on a free port, with the project (if any) on its
 * command line and its data, config and home folders in temp space (or in
 * `options.home`, to start again with the same settings; `options.env` adds to
 * its environment; `options.open` lets it open the browser itself). Resolves once the URL
 * line (`http://127.0.0.1:<port>/#token=<token>`) is read.
 */
export async function startApp(cleanup, project, options = {}) {
  const home = options.home ?? (await tempDir(cleanup, 'home'));
  const args = ['--serve', '--port', '0', ...(options.open ? [] : ['--no-open']), ...(project ? [project] : [])];
  const child = spawn(binary, args, {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
      ...(options.env ?? {}),
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let log = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => {
    log += chunk;
  });

  cleanup.defer(async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGKILL');
      await waitForExit(child, STOP_TIMEOUT_MS);
    }
  });

  const lines = createInterface({ input: child.stdout });
  const url = await new Promise((resolve, reject) => {
    const fail = (why) => {
      clearTimeout(timer);
      reject(new Error(`${why}\n--- tessaline stderr ---\n${log}`));
    };
    const timer = setTimeout(() => fail(`No URL from ${binary} within ${STARTUP_TIMEOUT_MS} ms`), STARTUP_TIMEOUT_MS);
    child.once('error', (err) => fail(`Could not start ${binary}: ${err.message}`));
    child.once('exit', (code, signal) => fail(`tessaline exited before printing its URL (code ${code}, signal ${signal})`));
    lines.once('line', (line) => {
      clearTimeout(timer);
      resolve(line);
    });
  });
  // Keep draining stdout so the server never blocks on a full pipe.
  lines.on('line', (line) => {
    log += `${line}\n`;
  });

  return {
    url,
    origin: new URL(url).origin,
    token: new URL(url).hash.replace(/^#token=/, ''),
    home,
    settingsFile: path.join(home, 'data', 'com.tessaline.editor', 'tessaline-settings.json'),
    log: () => log,
    /** Sends SIGTERM and resolves with how the process ended. */
    async stop() {
      child.kill('SIGTERM');
      return waitForExit(child, STOP_TIMEOUT_MS);
    },
  };
}

/** Launches headless Debian Chromium with a throwaway profile. */
export async function launchBrowser(cleanup) {
  const profile = await tempDir(cleanup, 'chromium');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
    env: { ...process.env, XDG_CONFIG_HOME: profile },
  });
  cleanup.defer(() => context.close());
  return context;
}

/** Waits until the locator's text is exactly `expected`, reporting the last text seen. */
export async function waitForText(locator, expected, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  let seen = '(element not found)';
  for (;;) {
    if ((await locator.count()) > 0) {
      seen = ((await locator.first().textContent()) ?? '').trim();
      if (seen === expected) return;
    }
    if (Date.now() > deadline) {
      throw new Error(`Expected ${locator} to read ${JSON.stringify(expected)}, last read ${JSON.stringify(seen)}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Polls an async condition (a file on disk, a stored setting) until it holds.
export async function eventually(what, check, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (err) {
      last = err;
    }
    if (Date.now() > deadline) throw new Error(`Timed out waiting for ${what} (last: ${last})`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** Opens the app's address in a fresh browser at 1280x800, collecting page errors. */
export async function openPage(cleanup, app) {
  const browser = await launchBrowser(cleanup);
  const page = browser.pages()[0] ?? (await browser.newPage());
  const pageErrors = [];
  page.on('pageerror', (err) => pageErrors.push(err.message));
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(app.url);
  return { page, pageErrors };
}


/** Opens an entry from the sidebar, expanding its collection first, and waits until it is open. */
export async function openEntryFromSidebar(page, entryPath) {
  const collection = entryPath.split('/')[0];
  const toggle = page.locator(`.tree__collection[data-collection="${collection}"] .tree__toggle`);
  await toggle.waitFor();
  if ((await toggle.getAttribute('aria-expanded')) !== 'true') await toggle.click();
  await eventually(`${collection} to be open`, async () => (await toggle.getAttribute('aria-expanded')) === 'true');
  await page.locator(`.entry[data-path="${entryPath}"] .entry__open`).click();
  await eventually(`${entryPath} to open`, async () =>
    (await page.locator('.entry--selected').getAttribute('data-path')) === entryPath);
}

/** A 1x1 PNG. */
export const PIXEL_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

export async function exists(file) {
  try {
    await access(file);
    return true;
  } catch {
    return false;
  }
}

/** How many versions the history of an entry holds (0 without a history). */
export async function historyCount(project, entry) {
  const hash = createHash('sha256').update(entry).digest('hex');
  try {
    const index = await readFile(path.join(project, '.tessaline', 'history', hash, 'index.json'), 'utf8');
    return JSON.parse(index).versions.length;
  } catch {
    return 0;
  }
}
