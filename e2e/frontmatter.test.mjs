import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import {
  artifactsDir,
  cleanupStack,
  copyDemoSite,
  eventually,
  openEntryFromSidebar,
  openPage,
  PIXEL_PNG,
  startApp,
  tempDir,
  waitForText,
} from './support/app.mjs';

const ENTRY = 'blog/2024/winter-release-notes.md';


async function setUp(cleanup) {
  const project = await copyDemoSite(cleanup);
  // A cover image field of the url/alt shape, for the image editor.
  const schemaPath = path.join(project, '.tessaline', 'frontmatter.schema.json');
  const schema = JSON.parse(await readFile(schemaPath, 'utf8'));
  schema.blog.properties.hero = {
    type: 'object',
    properties: { url: { type: 'string' }, alt: { type: 'string' } },
  };
  await writeFile(schemaPath, JSON.stringify(schema, null, 2));
  const app = await startApp(cleanup, project);
  const { page, pageErrors } = await openPage(cleanup, app);
  await openEntryFromSidebar(page, ENTRY);
  await page.getByRole('tab', { name: 'Form' }).click();
  return { project, app, page, pageErrors, file: path.join(project, 'src/content', ENTRY) };
}

test('a field edited in the form changes only its own line; broken YAML blocks the form', async () => {
  const cleanup = cleanupStack();
  try {
    const { app, page, pageErrors, file } = await setUp(cleanup);
    const before = (await readFile(file, 'utf8')).split('\n');

    const title = page.locator('.fm-row[data-field="title"] input');
    await title.fill('Winter notes');
    await eventually('the autosave', async () => (await readFile(file, 'utf8')).includes('Winter notes'));
    const after = (await readFile(file, 'utf8')).split('\n');
    assert.equal(after.length, before.length);
    const changed = after.map((line, index) => [before[index], line]).filter(([was, now]) => was !== now);
    // Its quoting and every other line (comments, flow lists, the body) stay as they were.
    assert.deepEqual(changed, [["title: 'Winter release notes: calmer builds, sharper previews'", "title: 'Winter notes'"]]);

    // Raw YAML: break it, and the form is off until it parses again.
    await page.getByRole('tab', { name: 'YAML' }).click();
    const yamlLine = page.locator('[data-testid="yaml-editor"] .cm-line', { hasText: 'draft: false' });
    await yamlLine.click();
    await page.keyboard.press('End');
    await page.keyboard.type(': [');
    await waitForText(page.locator('.header__yaml-error strong'), 'Invalid YAML');
    assert.equal(await page.getByRole('tab', { name: 'Form' }).isDisabled(), true);
    assert.match(await page.locator('.header__yaml-error').textContent(), /form view is disabled until this parses/);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await eventually('the banner to go', async () => (await page.locator('.header__yaml-error').count()) === 0);
    assert.equal(await page.getByRole('tab', { name: 'Form' }).isDisabled(), false);

    assert.deepEqual(pageErrors, []);
    assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());
  } finally {
    await cleanup.run();
  }
});

test('an image chosen by its typed path is copied into public/images and previewed', async () => {
  const cleanup = cleanupStack();
  try {
    const { project, app, page, pageErrors, file } = await setUp(cleanup);
    const pictures = await tempDir(cleanup, 'pictures');
    const source = path.join(pictures, 'Winter Cover.png');
    await writeFile(source, PIXEL_PNG);

    const hero = page.locator('.fm-row[data-field="hero"]');
    await hero.getByRole('button', { name: 'Choose image' }).click();
    // Browser mode: no file picker of the system, so the path is typed.
    const pick = page.getByRole('dialog', { name: 'Choose image' });
    await pick.getByRole('textbox').fill(source);
    await pick.getByRole('button', { name: 'Continue' }).click();

    const folder = page.getByRole('dialog', { name: 'Save image to…' });
    assert.equal(await folder.locator('#image-target-dir').inputValue(), 'public/images');
    await waitForText(folder.locator('code').last(), 'public/images');
    await folder.getByRole('button', { name: 'Continue' }).click();

    await eventually('the success toast', async () =>
      (await page.locator('.toast__message').allTextContents()).includes('Image added to project.'));
    const url = await hero.getByLabel('Image URL').inputValue();
    assert.match(url, /^\/images\/.+\.webp$/);
    const copied = path.join(project, 'public', url);
    assert.ok((await readFile(copied)).subarray(0, 4).toString() === 'RIFF', `${copied} is a WebP file`);
    await eventually('the preview', async () => (await hero.locator('img').count()) === 1);
    await hero.scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(artifactsDir, 'form.png') });
    await eventually('the field in the file', async () => (await readFile(file, 'utf8')).includes(url));

    assert.deepEqual(pageErrors, []);
    assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());
  } finally {
    await cleanup.run();
  }
});
