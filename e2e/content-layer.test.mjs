// A site whose content configuration puts its collections under content/ with glob() and file()
// loaders: the sidebar lists them under their Astro names, and a new entry lands in the folder
// the configuration names.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import {
  cleanupStack,
  copyExampleSite,
  eventually,
  exists,
  openPage,
  startApp,
  waitForText,
} from './support/app.mjs';

const collection = (page, name) => page.locator(`.tree__collection[data-collection="${name}"]`);

async function collectionNames(page) {
  return page.locator('.tree__collection').evaluateAll((rows) => rows.map((row) => row.getAttribute('data-collection')));
}

async function entryPaths(page, name) {
  return collection(page, name)
    .locator('.entry[data-path]')
    .evaluateAll((rows) => rows.map((row) => row.getAttribute('data-path')));
}

async function expand(page, name) {
  const toggle = collection(page, name).locator('.tree__toggle');
  if ((await toggle.getAttribute('aria-expanded')) !== 'true') await toggle.click();
  await eventually(`${name} to be open`, async () => (await toggle.getAttribute('aria-expanded')) === 'true');
}

test('the content configuration’s collections, under their Astro names, and a new post where the site keeps posts', async () => {
  const cleanup = cleanupStack();
  try {
    const project = await copyExampleSite(cleanup, 'content-layer-site');
    const app = await startApp(cleanup, project);
    const { page, pageErrors } = await openPage(cleanup, app);
    await collection(page, 'post').waitFor({ timeout: 20_000 });
    assert.deepEqual(await collectionNames(page), ['author', 'page', 'post']);
    assert.deepEqual(await page.locator('.toast').allTextContents(), []);

    // Entries come from the glob folders, as far as each pattern reaches.
    await expand(page, 'post');
    await eventually('the posts', async () => (await entryPaths(page, 'post')).length === 3);
    assert.deepEqual(await entryPaths(page, 'post'), [
      'post/2025/field-notes.md',
      'post/first-light/index.md',
      'post/mdx-components.mdx',
    ]);
    await expand(page, 'page');
    await eventually('the pages', async () => (await entryPaths(page, 'page')).length === 2);
    assert.deepEqual(await entryPaths(page, 'page'), ['page/about.md', 'page/contact.md']);

    // The file() collection is shown for information, with nothing to create in it.
    const author = collection(page, 'author');
    assert.equal(await author.getByRole('button', { name: 'New post in author' }).count(), 0);
    assert.equal(await author.getByRole('button', { name: 'Collection actions' }).count(), 0);
    await expand(page, 'author');
    await waitForText(author.locator('.tree__note'), '"author" is read by file(); its entries cannot be edited here.');

    // A new post lands in content/posts, not in src/content.
    await collection(page, 'post').locator('.tree__row').first().hover();
    await page.getByRole('button', { name: 'New post in post', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'New post in post' });
    await dialog.getByPlaceholder('My new post').fill('Heron notes');
    await waitForText(dialog.locator('.modal__path'), 'post/heron-notes.md');
    await dialog.getByRole('button', { name: 'Create', exact: true }).click();
    const created = path.join(project, 'content/posts/heron-notes.md');
    await eventually('the new post on disk', () => exists(created), 15_000);
    assert.match(await readFile(created, 'utf8'), /^---\ntitle: Heron notes\n/);
    assert.equal(await exists(path.join(project, 'src/content')), false);
    await eventually('the new post listed and open', async () =>
      (await page.locator('.entry--selected').getAttribute('data-path')) === 'post/heron-notes.md');

    // A new collection is still a folder in src/content, and the dialog says what Astro needs.
    await page.getByRole('button', { name: 'New collection' }).click();
    const newCollection = page.getByRole('dialog', { name: 'New collection' });
    await waitForText(
      newCollection.locator('.modal__text'),
      'This site declares its collections in its content configuration: Astro reads the new folder once it is declared there too.',
    );
    await page.keyboard.press('Escape');
    await eventually('the dialog to close', async () => (await newCollection.count()) === 0);

    assert.deepEqual(pageErrors, []);
    assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());
  } finally {
    await cleanup.run();
  }
});
