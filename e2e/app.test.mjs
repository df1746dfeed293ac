import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { artifactsDir, cleanupStack, copyDemoSite, launchBrowser, startApp, waitForText } from './support/app.mjs';

const IGNORED = ['.tessaline/trash/', '.tessaline/history/'];

function lines(text) {
  return text.split(/\r?\n/).map((line) => line.trim());
}

test('opens the startup project through the bridge and shows live status', async () => {
  const cleanup = cleanupStack();
  try {
    const project = await copyDemoSite(cleanup);
    // Leave one of the two entries out so opening the project has to restore
    // it, while the other shows that present entries are not repeated.
    const gitignorePath = path.join(project, '.gitignore');
    const before = lines(await readFile(gitignorePath, 'utf8'));
    await writeFile(gitignorePath, before.filter((line) => line !== IGNORED[0]).join('\n'));

    const app = await startApp(cleanup, project);
    assert.match(app.url, /^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64}$/);

    const browser = await launchBrowser(cleanup);
    const page = browser.pages()[0] ?? (await browser.newPage());
    const pageErrors = [];
    page.on('pageerror', (err) => pageErrors.push(err.message));

    await page.goto(app.url);
    await waitForText(page.getByTestId('app-version'), 'Tessaline 3.7.0');
    assert.doesNotMatch(page.url(), /token=/);
    await waitForText(page.getByTestId('project-status'), `Project opened: ${project}`);
    await waitForText(page.getByTestId('events-status'), 'Events connected');

    const after = lines(await readFile(gitignorePath, 'utf8'));
    for (const entry of IGNORED) {
      assert.equal(after.filter((line) => line === entry).length, 1, `${entry} once in .gitignore`);
    }
    for (const entry of before.filter((line) => line && !IGNORED.includes(line))) {
      assert.ok(after.includes(entry), `.gitignore keeps ${entry}`);
    }

    await mkdir(artifactsDir, { recursive: true });
    await page.screenshot({ path: path.join(artifactsDir, 'app.png') });
    assert.deepEqual(pageErrors, []);

    assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());
  } finally {
    await cleanup.run();
  }
});
