// The access token in a real browser: it stays with the editor's own origin, and browser mode
// hands the address over without putting the token on a command line.
import assert from 'node:assert/strict';
import { chmod, readFile, stat, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import {
  cleanupStack,
  copyDemoSite,
  eventually,
  exists,
  launchBrowser,
  openPage,
  startApp,
  tempDir,
} from './support/app.mjs';

/** A plain local server on another port that records every request it gets. */
async function recordingServer(cleanup) {
  const seen = [];
  const server = createServer((req, res) => {
    seen.push({ url: req.url, headers: req.headers });
    res.setHeader('Content-Type', 'text/html');
    res.end('<!doctype html><title>other</title><img src="/pixel.png"><script>fetch("/api")</script>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  // The browser keeps its connections open; closing them is what lets the server stop.
  cleanup.defer(() => {
    server.closeAllConnections();
    return new Promise((resolve) => server.close(resolve));
  });
  return { port: server.address().port, seen };
}

const loaded = (page) =>
  eventually('the editor to list the collections', async () => (await page.locator('.tree__collection').count()) > 0, 20_000);

test('a second local server visited after the editor never receives the token', async () => {
  const cleanup = cleanupStack();
  try {
    const project = await copyDemoSite(cleanup);
    const app = await startApp(cleanup, project);
    const { page } = await openPage(cleanup, app);
    await loaded(page);
    assert.doesNotMatch(page.url(), /token/);
    assert.equal(await page.evaluate(() => sessionStorage.getItem('tessaline.token')), app.token);

    // The editor keeps working after a reload: the token comes back from session storage.
    await page.reload();
    await loaded(page);

    const other = await recordingServer(cleanup);
    for (const host of ['127.0.0.1', 'localhost']) {
      await page.goto(`http://${host}:${other.port}/`);
      await eventually(`the page on ${host} to call its own server`, async () =>
        other.seen.some((request) => request.url === '/api' && request.headers.host.startsWith(host)));
    }
    assert.ok(other.seen.length >= 4);
    for (const request of other.seen) {
      assert.doesNotMatch(JSON.stringify(request), new RegExp(app.token), `${request.url} carried the token`);
    }
    assert.deepEqual(await page.context().cookies(), [], 'no cookie was ever set');

    // Back on the editor's address without the fragment: the same tab's session still has it.
    await page.goto(`${app.origin}/`);
    await loaded(page);
  } finally {
    await cleanup.run();
  }
});

test('a page opened without the token says how to get one and calls nothing', async () => {
  const cleanup = cleanupStack();
  try {
    const app = await startApp(cleanup, null);
    const browser = await launchBrowser(cleanup);
    const page = browser.pages()[0] ?? (await browser.newPage());
    const calls = [];
    page.on('request', (request) => {
      if (new URL(request.url()).pathname.startsWith('/ipc/')) calls.push(request.url());
    });
    await page.goto(`${app.origin}/`);
    await eventually('the notice', async () =>
      ((await page.locator('.no-token').textContent()) ?? '').includes('Open the address Tessaline printed'));
    assert.deepEqual(calls, []);
  } finally {
    await cleanup.run();
  }
});

test('browser mode hands the address over through a private page', async () => {
  const cleanup = cleanupStack();
  try {
    // Stands in for the desktop's opener: records what it was given, as `ps` would show it.
    const bin = await tempDir(cleanup, 'bin');
    const runtime = await tempDir(cleanup, 'runtime');
    const record = path.join(bin, 'opened.txt');
    await writeFile(
      path.join(bin, 'xdg-open'),
      `#!/bin/sh\nprintf '%s\\n' "$*" >> '${record}'\n`,
    );
    await chmod(path.join(bin, 'xdg-open'), 0o755);
    const env = { PATH: `${bin}:${process.env.PATH}`, XDG_RUNTIME_DIR: runtime };

    const app = await startApp(cleanup, await copyDemoSite(cleanup), { open: true, env });
    const opened = (await eventually('the opener to run', () => readFile(record, 'utf8').catch(() => ''))).trim();
    assert.doesNotMatch(opened, new RegExp(app.token), 'the token reached a command line');
    assert.equal(path.dirname(opened), runtime);
    assert.equal((await stat(opened)).mode & 0o777, 0o600);
    assert.ok((await readFile(opened, 'utf8')).includes(app.url));

    // A real browser follows the page to the editor, which then removes the page.
    const browser = await launchBrowser(cleanup);
    const page = browser.pages()[0] ?? (await browser.newPage());
    await page.goto(pathToFileURL(opened).href);
    await loaded(page);
    assert.equal(new URL(page.url()).origin, app.origin);
    assert.doesNotMatch(page.url(), /token/);
    await eventually('the page to be removed once used', async () => !(await exists(opened)));

    // A page never opened is removed at exit.
    const unused = await startApp(cleanup, null, { open: true, env });
    const second = await eventually('the opener to run again', async () => {
      const lines = (await readFile(record, 'utf8')).trim().split('\n');
      return lines.length === 2 ? lines[1] : null;
    });
    assert.ok(await exists(second));
    assert.equal((await unused.stop()).code, 0);
    assert.equal(await exists(second), false);
  } finally {
    await cleanup.run();
  }
});
