import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmod, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import {
  artifactsDir,
  cleanupStack,
  copyDemoSite,
  eventually,
  exists,
  historyCount,
  openEntryFromSidebar,
  openPage,
  startApp,
  tempDir,
  waitForText,
} from './support/app.mjs';

const run = promisify(execFile);
const shot = async (page, name) => {
  await mkdir(artifactsDir, { recursive: true });
  await page.screenshot({ path: path.join(artifactsDir, `${name}.png`) });
};
const git = (cwd, ...args) => run('git', args, { cwd }).then(({ stdout }) => stdout.trim());


const toasts = (page) => page.locator('.toast__message').allTextContents();
const toastShown = (page, text) => eventually(`the toast "${text}"`, async () => (await toasts(page)).includes(text));


// A real repository whose origin is a bare repository beside it.
async function gitProject(cleanup) {
  const project = await copyDemoSite(cleanup);
  const origin = path.join(await tempDir(cleanup, 'origin'), 'site.git');
  await run('git', ['init', '--bare', '-b', 'main', origin]);
  await git(project, 'init', '-b', 'main');
  await git(project, 'config', 'user.name', 'Test Writer');
  await git(project, 'config', 'user.email', 'writer@example.invalid');
  await git(project, 'add', '-A');
  await git(project, 'commit', '-m', 'Start');
  await git(project, 'remote', 'add', 'origin', origin);
  await git(project, 'push', '-u', 'origin', 'main');
  return { project, origin };
}

test('publish, find and replace, history and trash, each through its panel', async () => {
  const cleanup = cleanupStack();
  try {
    const { project, origin } = await gitProject(cleanup);
    const app = await startApp(cleanup, project);
    const { page, pageErrors } = await openPage(cleanup, app);

    // Edit an entry and publish it: the commit reaches the bare origin.
    const entry = 'notes/build-times.md';
    const file = path.join(project, 'src/content', entry);
    await openEntryFromSidebar(page, entry);
    await page.getByRole('tab', { name: 'Markdown' }).click();
    await page.locator('.body-editor .cm-content').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('\nA new closing line.');
    await eventually('the autosave', async () => (await readFile(file, 'utf8')).includes('A new closing line.'));
    await page.keyboard.press('Control+Shift+Enter');
    const publish = page.getByRole('dialog', { name: 'Publish changes' });
    await publish.waitFor();
    assert.equal(await publish.getByPlaceholder('Update content').inputValue(), 'Update build-times');
    await shot(page, 'publish');
    await publish.getByRole('button', { name: 'Publish' }).click();
    await toastShown(page, 'Published — changes are on the remote.');
    assert.equal(await git(origin, 'log', '-1', '--format=%s', 'main'), 'Update build-times');

    // Git puts the older version back while the entry is open: the next save is refused and the
    // file-changed dialog offers the disk's text.
    await git(project, 'checkout', 'HEAD~1', '--', `src/content/${entry}`);
    await page.locator('.body-editor .cm-content').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' More.');
    const changed = page.getByRole('dialog', { name: 'File changed on disk' });
    await changed.waitFor();
    assert.doesNotMatch(await changed.locator('.disk-text').textContent(), /A new closing line/);
    await changed.getByRole('button', { name: 'Reload from disk' }).click();
    await eventually('the dialog to close', async () => (await changed.count()) === 0);
    assert.doesNotMatch(await readFile(file, 'utf8'), /More\./);

    // Find and replace across the project; the replaced file keeps a history version.
    await page.keyboard.press('Control+Shift+F');
    const find = page.getByRole('dialog', { name: 'Find in project' });
    await find.getByPlaceholder('Search…').fill('cold cache');
    await find.getByPlaceholder('Search…').press('Enter');
    await waitForText(find.getByRole('status'), '1 match');
    await find.getByPlaceholder('Replace with…').fill('warm cache');
    await shot(page, 'find');
    await find.getByRole('button', { name: 'Replace all' }).click();
    await toastShown(page, 'Updated 1 file(s).');
    assert.match(await readFile(file, 'utf8'), /warm cache/);
    const versionsBefore = await historyCount(project, entry);
    assert.ok(versionsBefore >= 2, 'the save and the replace each left a version');
    await find.getByRole('button', { name: 'Close' }).click();

    // Load the version from before the replace back into the editor, and save it.
    await openEntryFromSidebar(page, 'notes/reading-list.mdx');
    await openEntryFromSidebar(page, entry); // the editor reads the replaced text again
    await page.keyboard.press('Control+Shift+H');
    const history = page.getByRole('dialog', { name: 'File history' });
    await history.locator('.history-version').first().waitFor();
    const versions = history.locator('.history-version');
    await versions.nth((await versions.count()) - 1).click();
    await history.getByRole('button', { name: 'Load this snapshot into editor' }).click();
    await toastShown(page, 'Snapshot loaded into the editor. Save when you are ready.');
    await shot(page, 'history');
    await history.getByRole('button', { name: 'Close' }).click();
    await page.keyboard.press('Control+s');
    await eventually('the snapshot on disk', async () => !(await readFile(file, 'utf8')).includes('warm cache'));
    assert.match(await readFile(file, 'utf8'), /cold cache/);

    // Delete an entry, then restore it from the Trash panel.
    const doomed = 'notes/keyboard-shortcuts.md';
    const doomedFile = path.join(project, 'src/content', doomed);
    const row = page.locator(`.entry[data-path="${doomed}"]`);
    await row.hover();
    await row.getByRole('button', { name: 'File actions' }).click();
    await page.getByRole('menuitem', { name: 'Delete' }).click();
    await page.getByRole('dialog', { name: 'Delete file' }).getByRole('button', { name: 'Delete' }).click();
    await eventually('the entry to leave', async () => !(await exists(doomedFile)));
    await page.keyboard.press('Control+Shift+T');
    const trash = page.getByRole('dialog', { name: 'Trash' });
    await waitForText(trash.locator('.trash-row__path').first(), doomed);
    await trash.getByRole('button', { name: 'Restore' }).first().click();
    await toastShown(page, 'Restored from Trash.');
    assert.equal(await exists(doomedFile), true);

    assert.deepEqual(pageErrors, []);
    assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());
  } finally {
    await cleanup.run();
  }
});

// The dev server of a small site: a node script that answers on the port it is given.
const SERVER = `
const http = require('http');
const args = process.argv.slice(2);
const port = Number(args[args.indexOf('--port') + 1]);
http.createServer((q, r) => r.end('preview')).listen(port, '127.0.0.1');
`;

async function smallSite(cleanup, withModules) {
  const project = await tempDir(cleanup, 'site');
  await mkdir(path.join(project, 'src/content/blog'), { recursive: true });
  await writeFile(path.join(project, 'src/content/blog/hello.md'), '---\ntitle: Hello\n---\n\nHi\n');
  await writeFile(path.join(project, 'package.json'), JSON.stringify({ name: 'site', scripts: { dev: 'node server.js' } }));
  await writeFile(path.join(project, 'server.js'), SERVER);
  if (withModules) {
    await mkdir(path.join(project, 'node_modules'));
    await writeFile(path.join(project, 'node_modules/.package-lock.json'), '{}');
  }
  return project;
}

// The core opens a ready preview in the system's browser; a stand-in records the address.
async function quietBrowser(cleanup) {
  const bin = await tempDir(cleanup, 'bin');
  await writeFile(path.join(bin, 'xdg-open'), '#!/bin/sh\necho "$1" >> "$(dirname "$0")/opened"\n');
  await chmod(path.join(bin, 'xdg-open'), 0o755);
  return { PATH: `${bin}:${process.env.PATH}` };
}

async function chooseFromMenu(page, label) {
  await page.getByRole('button', { name: 'Menu' }).click();
  await page.getByRole('menuitem', { name: label }).click();
}

test('the preview starts, shows its address in the header and stops; a site without modules offers the install', async () => {
  const cleanup = cleanupStack();
  try {
    const env = await quietBrowser(cleanup);
    const ready = await smallSite(cleanup, true);
    const app = await startApp(cleanup, ready, { env });
    const { page, pageErrors } = await openPage(cleanup, app);
    await page.locator('.tree__collection').first().waitFor();
    await chooseFromMenu(page, 'Start preview');
    const chip = page.locator('.preview-chip__open');
    await eventually('the preview chip', async () => /^localhost:\d+$/.test((await chip.textContent().catch(() => '')) ?? ''), 20_000);
    const port = Number((await chip.textContent()).split(':')[1]);
    await shot(page, 'preview');
    const answer = await fetch(`http://127.0.0.1:${port}/`).then((response) => response.text());
    assert.equal(answer, 'preview');
    await page.locator('.preview-chip__stop').click();
    await eventually('the chip to go', async () => (await chip.count()) === 0);
    assert.deepEqual(pageErrors, []);
    assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());

    const bare = await smallSite(cleanup, false);
    const second = await startApp(cleanup, bare, { env });
    const again = await openPage(cleanup, second);
    await again.page.locator('.tree__collection').first().waitFor();
    await again.page.keyboard.press('Control+Shift+P');
    await again.page.getByRole('button', { name: 'Menu' }).click();
    const install = again.page.getByRole('menuitem', { name: 'Install dependencies' });
    await install.waitFor();
    assert.equal(await install.isEnabled(), true);
    assert.deepEqual(again.pageErrors, []);
    assert.deepEqual(await second.stop(), { code: 0, signal: null }, second.log());
  } finally {
    await cleanup.run();
  }
});
