// Forms built from the JSON Schemas Astro writes into .astro/collections, and "Refresh from
// Astro", which runs the site's own astro sync.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmod, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import {
  cleanupStack,
  copyDemoSite,
  copyExampleSite,
  eventually,
  exists,
  openEntryFromSidebar,
  openPage,
  repoRoot,
  startApp,
  tempDir,
  waitForText,
} from './support/app.mjs';

const run = promisify(execFile);
const TODAY = new Date().toISOString().slice(0, 10);
// What astro sync wrote for the demo site's notes collection.
const NOTES_SCHEMA = path.join(repoRoot, 'ui/src/lib/fixtures/astro5-notes.schema.json');

async function toastTexts(page) {
  return page.locator('.toast').allTextContents();
}

async function rowFields(page) {
  return page.locator('.frontmatter-form > section .fm-row[data-field]').evaluateAll((rows) =>
    rows.map((row) => row.getAttribute('data-field')),
  );
}

test('a site’s collections under their Astro names get their forms from the schemas Astro wrote', async () => {
  const cleanup = cleanupStack();
  try {
    const project = await copyExampleSite(cleanup, 'content-layer-site');
    const app = await startApp(cleanup, project);
    const { page, pageErrors } = await openPage(cleanup, app);

    await openEntryFromSidebar(page, 'post/first-light/index.md');
    await page.getByRole('tab', { name: 'Form' }).click();
    await waitForText(page.locator('.fm-source__text'), 'Schema from Astro (.astro/collections/post.schema.json)');
    assert.deepEqual(await rowFields(page), [
      'title', 'description', 'seo', 'seo.title', 'seo.noindex', 'pubDate', 'updatedDate', 'draft', 'category', 'tags', 'cover',
    ]);
    assert.equal(await page.locator('.fm-row[data-field="pubDate"] input').getAttribute('type'), 'date');
    assert.equal(await page.locator('.fm-row[data-field="pubDate"] input').inputValue(), '2025-03-14');
    assert.equal(await page.locator('.fm-row[data-field="category"] select option:checked').textContent(), 'release');
    assert.equal(await page.locator('.fm-row[data-field="seo.noindex"] button[role="switch"]').count(), 1);
    // No "Add field": Astro's schema allows no other keys.
    assert.equal(await page.getByRole('button', { name: 'Add field' }).count(), 0);
    const title = page.locator('.fm-row[data-field="title"]');
    await title.locator('input').fill('x'.repeat(81));
    await waitForText(title.locator('.fm-row__error'), 'Too long: 81 characters, at most 80.');
    await title.locator('input').fill('First light');
    await eventually('the length message to go', async () => (await title.locator('.fm-row__error').count()) === 0);

    // A pattern: the message names it.
    await openEntryFromSidebar(page, 'page/about.md');
    await waitForText(page.locator('.fm-source__text'), 'Schema from Astro (.astro/collections/page.schema.json)');
    await page.locator('.fm-row[data-field="slug"] input').fill('About Us');
    await waitForText(page.locator('.fm-row[data-field="slug"] .fm-row__error'), 'Does not match the pattern ^[a-z0-9-]+$');
    await page.locator('.fm-row[data-field="slug"] input').fill('about-us');
    await eventually('the pattern message to go', async () =>
      (await page.locator('.fm-row[data-field="slug"] .fm-row__error').count()) === 0);

    // A new post: Astro's defaults, today's date for the required date, nothing for the optional
    // fields without a default (an empty cover would not build).
    await page.locator('.tree__collection[data-collection="post"] > .tree__row').hover();
    await page.getByRole('button', { name: 'New post in post', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'New post in post' });
    await dialog.getByPlaceholder('My new post').fill('Heron season');
    await dialog.getByRole('button', { name: 'Create', exact: true }).click();
    const created = path.join(project, 'content/posts/heron-season.md');
    await eventually('the new post on disk', () => exists(created));
    assert.equal(
      await readFile(created, 'utf8'),
      `---\ntitle: Heron season\npubDate: ${TODAY}\ncategory: news\ndraft: false\ntags: []\n---\n\n`,
    );

    assert.deepEqual(pageErrors, []);
    assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());
  } finally {
    await cleanup.run();
  }
});

test('the project’s own schema wins whole; unreadable Astro schema files are skipped with a word', async () => {
  const cleanup = cleanupStack();
  try {
    const project = await copyDemoSite(cleanup);
    const notes = JSON.parse(await readFile(NOTES_SCHEMA, 'utf8'));
    notes.definitions.notes.properties.title.maxLength = 20;
    await mkdir(path.join(project, '.astro/collections'), { recursive: true });
    await writeFile(path.join(project, '.astro/collections/notes.schema.json'), JSON.stringify(notes));
    // A file too large to be a schema is skipped with a word, not a failure.
    await writeFile(path.join(project, '.astro/collections/docs.schema.json'), ' '.repeat(600_000));
    const app = await startApp(cleanup, project);
    const { page, pageErrors } = await openPage(cleanup, app);

    await openEntryFromSidebar(page, 'notes/build-times.md');
    await page.getByRole('tab', { name: 'Form' }).click();
    await waitForText(page.locator('.fm-source__text'), 'Schema from Astro (.astro/collections/notes.schema.json)');
    // Astro's fields in its order; its $schema property is no field of the writer's.
    assert.deepEqual(await rowFields(page), ['title', 'date', 'tags']);
    assert.equal(await page.locator('.fm-row[data-field="title"] .fm-required').count(), 1);
    // The date carries a time, so it is edited with one.
    assert.equal(await page.locator('.fm-row[data-field="date"] input').getAttribute('type'), 'datetime-local');
    await waitForText(page.locator('.fm-row[data-field="title"] .fm-row__error'), 'Too long: 27 characters, at most 20.');
    await page.locator('.fm-row[data-field="title"] input').fill('Build times');
    await eventually('the length message to go', async () =>
      (await page.locator('.fm-row[data-field="title"] .fm-row__error').count()) === 0);
    assert.ok(
      (await toastTexts(page)).some((text) =>
        text.includes('Skipped .astro/collections/docs.schema.json: Schema file exceeds 512 KiB limit')),
      (await toastTexts(page)).join('\n'),
    );

    // A new entry gets Astro's defaults and no empty value for what is optional.
    await page.locator('.tree__collection[data-collection="notes"] > .tree__row').hover();
    await page.getByRole('button', { name: 'New post in notes', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'New post in notes' });
    await dialog.getByPlaceholder('My new post').fill('Fresh note');
    await dialog.getByRole('button', { name: 'Create', exact: true }).click();
    const created = path.join(project, 'src/content/notes/fresh-note.md');
    await eventually('the new entry on disk', () => exists(created));
    assert.equal(await readFile(created, 'utf8'), `---\ntitle: Fresh note\ndate: ${TODAY}\ntags: []\n---\n\n`);

    // The project's own schema file still wins whole for the collection it describes.
    await openEntryFromSidebar(page, 'blog/2024/winter-release-notes.md');
    await waitForText(page.locator('.fm-source__text'), 'Schema from .tessaline/frontmatter.schema.json');

    assert.deepEqual(pageErrors, []);
    assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());
  } finally {
    await cleanup.run();
  }
});

// True when npm can reach its registry; the install below needs it.
async function registryReachable() {
  try {
    await run('npm', ['ping'], { timeout: 30_000 });
    return true;
  } catch {
    return false;
  }
}

test('Refresh from Astro installs the site’s packages when asked and runs astro sync; the schemas are read again then and when the preview is ready', async (t) => {
  if (!(await registryReachable())) {
    t.skip('the npm registry is unreachable (npm ping failed), so the site’s packages cannot be installed');
    return;
  }
  const cleanup = cleanupStack();
  try {
    const project = await copyDemoSite(cleanup);
    // A field that exists only in the configuration: only a real sync can bring it to the form.
    const config = path.join(project, 'src/content.config.ts');
    const source = await readFile(config, 'utf8');
    const withMood = source.replace('date: z.coerce.date(),', "date: z.coerce.date(),\n    mood: z.enum(['calm', 'busy']).default('calm'),");
    await writeFile(config, withMood);
    // The core opens a ready preview in the system's browser: a stand-in takes the address.
    const bin = await tempDir(cleanup, 'bin');
    await writeFile(path.join(bin, 'xdg-open'), '#!/bin/sh\nexit 0\n');
    await chmod(path.join(bin, 'xdg-open'), 0o755);
    const app = await startApp(cleanup, project, { env: { PATH: `${bin}:${process.env.PATH}` } });
    const { page, pageErrors } = await openPage(cleanup, app);
    await openEntryFromSidebar(page, 'notes/build-times.md');
    await page.getByRole('tab', { name: 'Form' }).click();
    await waitForText(page.locator('.fm-source__text'), 'No schema for this collection: fields follow the entry.');

    // Nothing installed yet: the refresh offers the install, which then refreshes by itself.
    await page.getByRole('button', { name: 'Refresh from Astro' }).click();
    const install = page.getByRole('button', { name: 'Install dependencies' });
    await install.waitFor({ timeout: 30_000 });
    assert.match(await page.locator('.fm-source__error').textContent(), /Astro is not installed in this project/);
    await install.click();
    await waitForText(page.locator('.fm-source__text'), 'Schema from Astro (.astro/collections/notes.schema.json)', 600_000);
    // Laid out by section: the date goes under Publishing.
    // Laid out by section: the date goes under Publishing.
    assert.deepEqual(await rowFields(page), ['title', 'mood', 'date', 'tags']);
    assert.equal(await page.locator('.fm-row[data-field="mood"] select').inputValue(), '');
    assert.ok((await toastTexts(page)).includes('Schemas refreshed from Astro.'));
    assert.ok(await exists(path.join(project, '.astro/collections/notes.schema.json')));

    // The dev server writes the schemas as it starts; they are read again once it is ready.
    await writeFile(config, withMood.replace("default('calm'),", "default('calm'),\n    weather: z.string().optional(),"));
    await page.getByRole('button', { name: 'Menu' }).click();
    await page.getByRole('menuitem', { name: 'Start preview' }).click();
    await eventually('the weather field', async () => (await rowFields(page)).includes('weather'), 120_000);
    assert.deepEqual(await rowFields(page), ['title', 'mood', 'weather', 'date', 'tags']);
    await page.locator('.preview-chip__stop').click();
    await eventually('the preview to stop', async () => (await page.locator('.preview-chip__stop').count()) === 0);

    // A configuration that does not load: Astro's own words are shown.
    await writeFile(config, `${source}\nthis is not TypeScript (\n`);
    await page.getByRole('button', { name: 'Refresh from Astro' }).click();
    await eventually('Astro’s failure to show', async () =>
      ((await page.locator('.fm-source__error').textContent({ timeout: 1000 })) ?? '').startsWith('astro sync failed:\n'),
    120_000);
    // The last schemas read stay.
    assert.deepEqual(await rowFields(page), ['title', 'mood', 'weather', 'date', 'tags']);

    assert.deepEqual(pageErrors, []);
    assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());
  } finally {
    await cleanup.run();
  }
});
