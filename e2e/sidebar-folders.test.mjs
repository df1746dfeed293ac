import assert from 'node:assert/strict';
import { mkdir, readFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import {
  artifactsDir,
  cleanupStack,
  copyFixtureSite,
  eventually,
  exists,
  openPage,
  startApp,
  waitForText,
} from './support/app.mjs';

const folderToggle = (page, folder) => page.locator(`.tree__folder[data-folder="${folder}"] > .tree__row .tree__folder-toggle`);
const folderExpanded = (page, folder) => folderToggle(page, folder).getAttribute('aria-expanded');
const entryRow = (page, entryPath) => page.locator(`.entry[data-path="${entryPath}"]`);
const selectedPath = (page) => page.locator('.entry--selected').first().getAttribute('data-path');

async function openCollection(page, name) {
  const toggle = page.locator(`.tree__collection[data-collection="${name}"] > .tree__row .tree__toggle`);
  await toggle.waitFor({ timeout: 20_000 });
  if ((await toggle.getAttribute('aria-expanded')) !== 'true') await toggle.click();
  await eventually(`${name} to open`, async () => (await toggle.getAttribute('aria-expanded')) === 'true');
}

async function closeFolder(page, folder) {
  await folderToggle(page, folder).click();
  await eventually(`${folder} to close`, async () => (await folderExpanded(page, folder)) === 'false');
}

// A folder as the sidebar draws it: folders with their counts, entries by name, indented by depth.
function outline(page, folder) {
  return page.locator(`.tree__folder[data-folder="${folder}"] > .tree__folder-entries`).evaluate((root) => {
    const lines = [];
    const walk = (container, depth) => {
      for (const child of container.children) {
        const indent = '  '.repeat(depth);
        if (child.classList.contains('tree__folder')) {
          const name = child.querySelector(':scope > .tree__row .tree__name').textContent;
          const count = child.querySelector(':scope > .tree__row .tree__count').textContent;
          lines.push(`${indent}${name}/ ${count}`);
          const inner = child.querySelector(':scope > .tree__folder-entries');
          if (inner) walk(inner, depth + 1);
        } else if (child.classList.contains('entry')) {
          lines.push(`${indent}${child.querySelector('.entry__name').textContent}`);
        }
      }
    };
    walk(root, 0);
    return lines;
  });
}

// The entries below a folder of the copied site, as the core names them, in its byte order.
async function entriesOnDisk(project, folder) {
  const names = await readdir(path.join(project, 'src/content', folder), { recursive: true });
  return names
    .filter((name) => /\.mdx?$/i.test(name))
    .map((name) => `${folder}/${name.split(path.sep).join('/')}`)
    .sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
}

const parentOf = (itemPath) => itemPath.slice(0, itemPath.lastIndexOf('/'));

async function storedSession(app, project) {
  const stored = JSON.parse(await readFile(app.settingsFile, 'utf8'));
  return stored['tessaline-settings']?.projectSessions?.[project];
}

test('folders show with their entries under them, and no two rows look alike', async () => {
  const cleanup = cleanupStack();
  try {
    const project = await copyFixtureSite(cleanup, 'docs-site');
    const app = await startApp(cleanup, project);
    const { page, pageErrors } = await openPage(cleanup, app);
    await openCollection(page, 'docs');

    // Every entry once, in the core's order, by its own name, under the row of its own folder.
    const onDisk = await entriesOnDisk(project, 'docs');
    const rows = await page.locator('.tree__collection[data-collection="docs"] .entry').evaluateAll((entries) =>
      entries.map((entry) => ({
        path: entry.dataset.path,
        name: entry.querySelector('.entry__name').textContent,
        folder: entry.parentElement.closest('.tree__folder, .tree__collection').dataset.folder ?? 'docs',
      })));
    assert.deepEqual(rows.map((row) => row.path), onDisk);
    for (const row of rows) {
      assert.equal(row.folder, parentOf(row.path), row.path);
      assert.equal(row.name, row.path.slice(row.path.lastIndexOf('/') + 1));
    }
    // Every folder that holds entries, once, under its own parent, counting what lies below it.
    const folders = await page.locator('.tree__collection[data-collection="docs"] .tree__folder').evaluateAll((found) =>
      found.map((folder) => ({
        path: folder.dataset.folder,
        name: folder.querySelector(':scope > .tree__row .tree__name').textContent,
        count: Number(folder.querySelector(':scope > .tree__row .tree__count').textContent),
        parent: folder.parentElement.closest('.tree__folder, .tree__collection').dataset.folder ?? 'docs',
      })));
    const holding = [...new Set(onDisk.flatMap((entry) => {
      const pieces = entry.split('/');
      return pieces.slice(1, -1).map((_, i) => pieces.slice(0, i + 2).join('/'));
    }))];
    assert.deepEqual(folders.map((folder) => folder.path).sort(), holding.sort());
    for (const folder of folders) {
      assert.equal(folder.parent, parentOf(folder.path), folder.path);
      assert.equal(folder.name, folder.path.slice(folder.path.lastIndexOf('/') + 1));
      assert.equal(folder.count, onDisk.filter((entry) => entry.startsWith(`${folder.path}/`)).length, folder.path);
    }
    assert.ok(folders.some((folder) => folder.path === 'docs/en/guides/advanced'), 'three levels deep');
    assert.deepEqual(await outline(page, 'docs/fr'), ['getting-started.mdx', 'guides/ 1', '  deploy.mdx']);
    // The same name twice sits under two folders, each row naming its own path.
    assert.equal(await folderToggle(page, 'docs/fr').getAttribute('title'), 'docs/fr');
    assert.equal(await entryRow(page, 'docs/fr/getting-started.mdx').locator('.entry__open').getAttribute('title'),
      'docs/fr/getting-started.mdx');

    // Every name is shown whole, inside the sidebar: long ones wrap rather than lose their ends.
    const clipped = await page.locator('.sidebar .entry__name, .sidebar .tree__name').evaluateAll((names) => {
      const sidebar = document.querySelector('.sidebar').getBoundingClientRect();
      return names
        .filter((name) => name.scrollWidth > name.clientWidth || name.getBoundingClientRect().right > sidebar.right)
        .map((name) => name.textContent);
    });
    assert.deepEqual(clipped, []);
    const longRows = await page.locator('.tree__folder[data-folder="docs/en/reference"] .entry__name').evaluateAll((names) =>
      names.map((name) => name.getBoundingClientRect().height));
    assert.ok(longRows.every((height) => height > 20), `long names wrap onto more lines (${longRows})`);

    // Opening an entry works at any depth.
    await entryRow(page, 'docs/en/guides/advanced/caching.mdx').locator('.entry__open').click();
    await eventually('caching to open', async () => (await selectedPath(page)) === 'docs/en/guides/advanced/caching.mdx');
    await mkdir(artifactsDir, { recursive: true });
    await page.screenshot({ path: path.join(artifactsDir, 'sidebar-folders.png') });
    assert.deepEqual(pageErrors, []);
  } finally {
    await cleanup.run();
  }
});

test('a closed folder stays closed after a restart; a query, the quick search and a find hit open the folders on the path', async () => {
  const cleanup = cleanupStack();
  try {
    const project = await copyFixtureSite(cleanup, 'docs-site');
    const first = await startApp(cleanup, project);
    const firstPage = await openPage(cleanup, first);
    await openCollection(firstPage.page, 'docs');
    await closeFolder(firstPage.page, 'docs/fr');
    assert.equal(await entryRow(firstPage.page, 'docs/fr/getting-started.mdx').count(), 0);
    assert.equal(await folderExpanded(firstPage.page, 'docs/en'), 'true');
    await eventually('the closed folder in the view session', async () =>
      (await storedSession(first, project))?.openFolders?.['docs/fr'] === false);
    assert.deepEqual(firstPage.pageErrors, []);
    assert.deepEqual(await first.stop(), { code: 0, signal: null });

    // The same home: the last project opens again, its collection open and the folder closed.
    const app = await startApp(cleanup, null, { home: first.home });
    const { page, pageErrors } = await openPage(cleanup, app);
    const docs = page.locator('.tree__collection[data-collection="docs"] > .tree__row .tree__toggle');
    await eventually('docs to open again', async () => (await docs.getAttribute('aria-expanded')) === 'true', 20_000);
    await eventually('the folder rows', async () => (await folderToggle(page, 'docs/fr').count()) === 1);
    assert.equal(await folderExpanded(page, 'docs/fr'), 'false');
    assert.equal(await folderExpanded(page, 'docs/en'), 'true');
    assert.equal(await entryRow(page, 'docs/fr/getting-started.mdx').count(), 0);

    // While a query is typed, the folders of what it leaves show open; choosing an entry keeps them so.
    await page.locator('body').press('f');
    const search = page.getByRole('dialog', { name: 'Search content files' });
    await search.getByPlaceholder('Search files…').fill('fr/guides');
    await waitForText(search.locator('.quick-search__path'), 'docs/fr/guides/deploy.mdx');
    await eventually('fr to show open', async () => (await folderExpanded(page, 'docs/fr')) === 'true');
    assert.equal(await entryRow(page, 'docs/fr/guides/deploy.mdx').count(), 1);
    assert.equal(await entryRow(page, 'docs/en/guides/deploy.mdx').count(), 0);
    await page.keyboard.press('Enter');
    await eventually('the dialog to close', async () => (await search.count()) === 0);
    await eventually('fr deploy to open', async () => (await selectedPath(page)) === 'docs/fr/guides/deploy.mdx');
    assert.equal(await folderExpanded(page, 'docs/fr'), 'true');
    assert.equal(await entryRow(page, 'docs/en/guides/deploy.mdx').count(), 1);
    await eventually('the opened folder in the view session', async () =>
      (await storedSession(app, project))?.openFolders?.['docs/fr'] === true);

    // A cleared query gives the closed folders back; a find hit opens the ones on its path.
    await closeFolder(page, 'docs/en/guides');
    await closeFolder(page, 'docs/en');
    await page.keyboard.press('Control+Shift+F');
    const find = page.getByRole('dialog', { name: 'Find in project' });
    await find.getByPlaceholder('Search…').fill('cached for a year');
    await find.getByPlaceholder('Search…').press('Enter');
    await waitForText(find.getByRole('status'), '1 match');
    await find.locator('.find-hit').click();
    await eventually('caching to open', async () => (await selectedPath(page)) === 'docs/en/guides/advanced/caching.mdx');
    assert.equal(await folderExpanded(page, 'docs/en'), 'true');
    assert.equal(await folderExpanded(page, 'docs/en/guides'), 'true');
    assert.equal(await folderExpanded(page, 'docs/en/guides/advanced'), 'true');

    // Enter straight after typing opens what the field says, though the list does not show it
    // yet: the text and the key arrive in one task, before the list has been drawn again.
    await page.keyboard.press('Control+K');
    const field = page.getByRole('dialog', { name: 'Search content files' }).getByPlaceholder('Search files…');
    await field.fill('guides');
    await waitForText(page.locator('.quick-search__path'), 'docs/en/guides/advanced/caching.mdx');
    await field.evaluate((input) => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, 'fr/guides/dep');
      input.dispatchEvent(new Event('input', { bubbles: true }));
      input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    });
    await eventually('fr deploy to open from the typed text', async () => (await selectedPath(page)) === 'docs/fr/guides/deploy.mdx');
    assert.deepEqual(pageErrors, []);
  } finally {
    await cleanup.run();
  }
});

test('a folder row creates its new entry in that folder', async () => {
  const cleanup = cleanupStack();
  try {
    const project = await copyFixtureSite(cleanup, 'docs-site');
    const app = await startApp(cleanup, project);
    const { page, pageErrors } = await openPage(cleanup, app);
    await openCollection(page, 'docs');
    // Closed, to show the new entry's folder opening to show it.
    await closeFolder(page, 'docs/fr/guides');

    const row = page.locator('.tree__folder[data-folder="docs/fr/guides"] > .tree__row');
    await row.hover();
    await row.getByRole('button', { name: 'New post in docs/fr/guides' }).click();
    const dialog = page.getByRole('dialog', { name: 'New post in docs/fr/guides' });
    await dialog.getByPlaceholder('My new post').fill('Déploiement avancé');
    assert.equal(await dialog.getByPlaceholder('my-new-post').inputValue(), 'deploiement-avance');
    // The collection holds more MDX than Markdown, so the new entry is MDX too.
    await waitForText(dialog.locator('.modal__path'), 'docs/fr/guides/deploiement-avance.mdx');
    // A slash typed in the slug stays in the file name.
    await dialog.getByPlaceholder('my-new-post').fill('avancé/cache');
    await waitForText(dialog.locator('.modal__path'), 'docs/fr/guides/avance-cache.mdx');
    await dialog.getByRole('button', { name: 'Create', exact: true }).click();

    const created = path.join(project, 'src/content/docs/fr/guides/avance-cache.mdx');
    await eventually('the new entry on disk', () => exists(created));
    assert.equal(await readFile(created, 'utf8'), '---\ntitle: Déploiement avancé\n---\n\n');
    await eventually('the new entry to open', async () => (await selectedPath(page)) === 'docs/fr/guides/avance-cache.mdx');
    assert.equal(await folderExpanded(page, 'docs/fr/guides'), 'true');
    assert.equal(
      await page.locator('.tree__folder[data-folder="docs/fr/guides"] .entry[data-path="docs/fr/guides/avance-cache.mdx"]').count(),
      1,
    );
    await waitForText(page.locator('.tree__folder[data-folder="docs/fr/guides"] > .tree__row .tree__count'), '2');

    // The collection row still creates at the top of the collection.
    await page.locator('.tree__collection[data-collection="docs"] > .tree__row').hover();
    await page.getByRole('button', { name: 'New post in docs', exact: true }).click();
    const top = page.getByRole('dialog', { name: 'New post in docs' });
    await top.getByPlaceholder('My new post').fill('Glossaire');
    await waitForText(top.locator('.modal__path'), 'docs/glossaire.mdx');
    await top.getByRole('button', { name: 'Create', exact: true }).click();
    await eventually('the top-level entry on disk', () => exists(path.join(project, 'src/content/docs/glossaire.mdx')));
    assert.deepEqual(pageErrors, []);
  } finally {
    await cleanup.run();
  }
});
