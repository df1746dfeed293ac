import assert from 'node:assert/strict';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import {
  artifactsDir,
  cleanupStack,
  copyDemoSite,
  eventually,
  exists,
  openPage,
  startApp,
  waitForText,
} from './support/app.mjs';

const IGNORED = ['.tessaline/trash/', '.tessaline/history/'];
const TODAY = new Date().toISOString().slice(0, 10);

function lines(text) {
  return text.split(/\r?\n/).map((line) => line.trim());
}


const collectionNames = (page) =>
  page.locator('.tree__collection').evaluateAll((rows) => rows.map((row) => row.dataset.collection));
const expanded = (page, name) =>
  page.locator(`.tree__collection[data-collection="${name}"] .tree__toggle`).getAttribute('aria-expanded');
const toastTexts = (page) => page.locator('.toast__message').allTextContents();

async function expand(page, name) {
  if ((await expanded(page, name)) !== 'true') {
    await page.locator(`.tree__collection[data-collection="${name}"] .tree__toggle`).click();
  }
}

async function fileMenu(page, entryPath, item) {
  const row = page.locator(`.entry[data-path="${entryPath}"]`);
  await row.hover();
  await row.getByRole('button', { name: 'File actions' }).click();
  await page.getByRole('menuitem', { name: item }).click();
}

async function openedEntryPath(page) {
  return page.locator('.entry[aria-current], .entry--selected').first().getAttribute('data-path');
}

test('opens the command-line project, restores .gitignore and works the sidebar', async () => {
  const cleanup = cleanupStack();
  try {
    const project = await copyDemoSite(cleanup);
    // Leave one of the two entries out so opening the project has to restore
    // it, while the other shows that present entries are not repeated.
    const gitignorePath = path.join(project, '.gitignore');
    const before = lines(await readFile(gitignorePath, 'utf8'));
    await writeFile(gitignorePath, before.filter((line) => line !== IGNORED[0]).join('\n'));
    // A schema for the collection the test creates, so the new entry gets its defaults.
    const schemaPath = path.join(project, '.tessaline', 'frontmatter.schema.json');
    const schema = JSON.parse(await readFile(schemaPath, 'utf8'));
    schema.recipes = {
      type: 'object',
      properties: {
        title: { type: 'string' },
        servings: { type: 'integer' },
        cuisine: { type: 'string', enum: ['thai', 'italian'] },
        cookedOn: { type: 'string', format: 'date' },
        vegetarian: { type: 'boolean' },
        tags: { type: 'array', items: { type: 'string' } },
      },
      required: ['title'],
    };
    await writeFile(schemaPath, JSON.stringify(schema, null, 2));

    const app = await startApp(cleanup, project);
    assert.match(app.url, /^http:\/\/127\.0\.0\.1:\d+\/#token=[0-9a-f]{64}$/);
    const { page, pageErrors } = await openPage(cleanup, app);
    assert.doesNotMatch(page.url(), /token=/);

    // The listing, in the core's order, and the project remembered as the last and recent one.
    await eventually('the collections', async () => (await collectionNames(page)).length === 3);
    assert.deepEqual(await collectionNames(page), ['blog', 'docs', 'notes']);
    const settings = await eventually('stored settings', async () => {
      const stored = JSON.parse(await readFile(app.settingsFile, 'utf8'));
      return stored['tessaline-settings']?.recentProjects ? stored : null;
    });
    assert.equal(settings.lastProjectRoot, project);
    assert.deepEqual(settings['tessaline-settings'].recentProjects, [project]);

    const after = lines(await readFile(gitignorePath, 'utf8'));
    for (const entry of IGNORED) {
      assert.equal(after.filter((line) => line === entry).length, 1, `${entry} once in .gitignore`);
    }

    // The query (typed in the quick search) expands what it matches, and the marks stay.
    assert.equal(await expanded(page, 'docs'), 'false');
    await page.locator('body').press('f');
    const search = page.getByRole('dialog', { name: 'Search content files' });
    await search.getByPlaceholder('Search files…').fill('guides');
    await waitForText(search.locator('[cmdk-group-heading]'), 'docs');
    assert.deepEqual(await collectionNames(page), ['docs']);
    assert.equal(await expanded(page, 'docs'), 'true');
    await search.getByPlaceholder('Search files…').fill('zzz');
    await waitForText(search.locator('.quick-search__empty'), 'No matches for "zzz".');
    await waitForText(page.locator('.sidebar__message'), 'No matches for "zzz".');
    await page.keyboard.press('Escape');
    await eventually('the dialog to close', async () => (await search.count()) === 0);
    assert.deepEqual(await collectionNames(page), ['blog', 'docs', 'notes']);
    assert.equal(await expanded(page, 'docs'), 'true');

    // Quick search with the keyboard alone opens an entry.
    await page.keyboard.press('Control+k');
    await page.keyboard.type('build-t');
    await page.keyboard.press('Enter');
    await eventually('build-times to open', async () => (await openedEntryPath(page)) === 'notes/build-times.md');
    assert.equal(await search.count(), 0);

    // A new collection, then a new entry in it with the schema's defaults.
    await page.getByRole('button', { name: 'New collection' }).click();
    const newCollection = page.getByRole('dialog', { name: 'New collection' });
    await newCollection.getByPlaceholder('blog').fill('  My Recipes! ');
    await waitForText(newCollection.locator('.modal__path'), 'src/content/my-recipes');
    // Only the normalised name counts; the schema above is for "recipes".
    await newCollection.getByPlaceholder('blog').fill('Recipes');
    await newCollection.getByPlaceholder('blog').press('Enter');
    const newPost = page.getByRole('dialog', { name: 'New post in recipes' });
    await newPost.getByPlaceholder('My new post').fill('Über Café');
    assert.equal(await newPost.getByPlaceholder('my-new-post').inputValue(), 'uber-cafe');
    await waitForText(newPost.locator('.modal__path'), 'recipes/uber-cafe.md');
    await newPost.getByRole('button', { name: 'Create', exact: true }).click();
    const created = path.join(project, 'src/content/recipes/uber-cafe.md');
    await eventually('the new entry on disk', () => exists(created));
    assert.equal(
      await readFile(created, 'utf8'),
      `---\ntitle: Über Café\nservings: 0\ncuisine: thai\ncookedOn: ${TODAY}\nvegetarian: false\ntags: []\n---\n\n`,
    );
    await eventually('the new entry to open', async () => (await openedEntryPath(page)) === 'recipes/uber-cafe.md');
    assert.ok((await toastTexts(page)).includes('Collection "recipes" created.'));

    // Duplicate an entry in a sub-folder: the copy lands where the dialog says, as a dated draft.
    await expand(page, 'blog');
    await fileMenu(page, 'blog/2024/winter-release-notes.md', 'Duplicate');
    const duplicate = page.getByRole('dialog', { name: 'Duplicate file' });
    assert.equal(await duplicate.getByPlaceholder('my-post-copy').inputValue(), 'winter-release-notes-copy');
    await waitForText(duplicate.locator('.modal__path'), 'blog/2024/winter-release-notes-copy.md');
    await duplicate.getByRole('button', { name: 'Duplicate' }).click();
    const copyPath = path.join(project, 'src/content/blog/2024/winter-release-notes-copy.md');
    await eventually('the copy on disk', () => exists(copyPath));
    const copy = await readFile(copyPath, 'utf8');
    // Changed values keep their quoting, untouched ones their comments.
    assert.match(copy, /^title: 'Winter release notes: calmer builds, sharper previews \(copy\)'$/m);
    assert.match(copy, new RegExp(`^pubDate: '${TODAY}'$`, 'm'));
    assert.match(copy, /^updatedDate: 2024-12-16 # fixed a typo in the upgrade steps$/m);
    assert.match(copy, /^draft: true$/m);
    await eventually('the copy to open', async () =>
      (await openedEntryPath(page)) === 'blog/2024/winter-release-notes-copy.md');
    await eventually('the toast', async () => (await toastTexts(page)).includes('Duplicated file.'));

    // Rename the open copy: same folder, the typed name kept as typed, and it stays open.
    await fileMenu(page, 'blog/2024/winter-release-notes-copy.md', 'Rename');
    const rename = page.getByRole('dialog', { name: 'Rename file' });
    await rename.getByPlaceholder('new-name.md').fill('Renamed Copy');
    await rename.getByPlaceholder('new-name.md').press('Enter');
    const renamedPath = path.join(project, 'src/content/blog/2024/Renamed Copy.md');
    await eventually('the renamed file', () => exists(renamedPath));
    assert.equal(await exists(copyPath), false);
    await eventually('the renamed entry to stay open', async () =>
      (await openedEntryPath(page)) === 'blog/2024/Renamed Copy.md');

    // Delete it: into the trash, and the editor goes back to no entry.
    await fileMenu(page, 'blog/2024/Renamed Copy.md', 'Delete');
    const del = page.getByRole('dialog', { name: 'Delete file' });
    await waitForText(del.locator('.modal__text'), 'Move Renamed Copy.md to Trash? You can restore it from the Trash menu.');
    await del.getByRole('button', { name: 'Delete' }).click();
    await eventually('the file to leave', async () => !(await exists(renamedPath)));
    const trash = await readdir(path.join(project, '.tessaline', 'trash'));
    assert.equal(trash.length, 1);
    await eventually('the delete toast', async () =>
      (await toastTexts(page)).includes('Moved to Trash. You can restore from the Trash menu.'));
    assert.equal(await page.locator('.entry--selected').count(), 0);
    assert.ok((await toastTexts(page)).length <= 3);

    // Theme: system, light, dark; the choice and the open entry survive a reload.
    await page.locator('.entry[data-path="notes/build-times.md"] .entry__open').click();
    await eventually('build-times to open', async () => (await openedEntryPath(page)) === 'notes/build-times.md');
    const isDark = () => page.evaluate(() => document.documentElement.classList.contains('dark'));
    await page.keyboard.press('Control+Shift+D');
    assert.equal(await isDark(), false);
    await page.keyboard.press('Control+Shift+D');
    assert.equal(await isDark(), true);
    // The view session is written 300 ms after the last change: the reload waits for it.
    await eventually('the open entry in the view session', async () => {
      const stored = JSON.parse(await readFile(app.settingsFile, 'utf8'));
      return stored['tessaline-settings']?.projectSessions?.[project]?.selectedPath === 'notes/build-times.md';
    });
    await page.reload();
    await eventually('build-times to open again', async () => (await openedEntryPath(page)) === 'notes/build-times.md');
    assert.equal(await isDark(), true);
    assert.equal(await page.evaluate(() => localStorage.getItem('tessaline-theme')), 'dark');

    await mkdir(artifactsDir, { recursive: true });
    await page.waitForTimeout(400); // the collections finish opening
    await page.screenshot({ path: path.join(artifactsDir, 'main-dark.png') });
    await page.keyboard.press('Control+Shift+D'); // back to the system's (light) appearance
    await page.keyboard.press('Control+Shift+D');
    assert.equal(await isDark(), false);
    await page.screenshot({ path: path.join(artifactsDir, 'main-light.png') });

    assert.deepEqual(pageErrors, []);
    assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());
  } finally {
    await cleanup.run();
  }
});

test('in browser mode a project is opened from the in-page dialog and comes back at the next start', async () => {
  const cleanup = cleanupStack();
  try {
    const project = await copyDemoSite(cleanup);
    const first = await startApp(cleanup, null);
    const { page, pageErrors } = await openPage(cleanup, first);
    await waitForText(page.locator('.sidebar__message p'), 'Open an Astro project folder to begin.');
    assert.equal(await page.getByRole('tab', { name: 'Form' }).isDisabled(), true);

    await page.keyboard.press('Control+o');
    const dialog = page.getByRole('dialog', { name: 'Open project' });
    await dialog.getByRole('textbox').fill(project);
    await dialog.getByRole('textbox').press('Enter');
    await eventually('the collections', async () => (await collectionNames(page)).length === 3);
    await expand(page, 'docs');
    await page.waitForTimeout(500);
    assert.deepEqual(pageErrors, []);
    assert.deepEqual(await first.stop(), { code: 0, signal: null }, first.log());

    // Same settings, no project on the command line: the last project and its view return.
    const second = await startApp(cleanup, null, { home: first.home });
    const again = await openPage(cleanup, second);
    await eventually('the last project', async () => (await collectionNames(again.page)).length === 3);
    await eventually('docs to stay open', async () => (await expanded(again.page, 'docs')) === 'true');
    assert.deepEqual(again.pageErrors, []);
    assert.deepEqual(await second.stop(), { code: 0, signal: null }, second.log());
  } finally {
    await cleanup.run();
  }
});
