// Pictures where Astro looks for them: on a copy of the content-layer fixture, an image chosen
// for the post's image() field is saved beside the entry and written as ./<name>, a picture
// dropped into a post's body goes beside that post, previews resolve such paths against the
// entry, and the site's real astro build finds both.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import {
  cleanupStack,
  copyExampleSite,
  eventually,
  exists,
  openEntryFromSidebar,
  openPage,
  PIXEL_PNG,
  startApp,
  tempDir,
  waitForText,
} from './support/app.mjs';

const run = promisify(execFile);

async function registryReachable() {
  try {
    await run('npm', ['ping'], { timeout: 30_000 });
    return true;
  } catch {
    return false;
  }
}

async function astro(project, command) {
  const env = { ...process.env, ASTRO_TELEMETRY_DISABLED: '1', ASTRO_DISABLE_UPDATE_CHECK: 'true' };
  await run(path.join(project, 'node_modules/.bin/astro'), [command], { cwd: project, env, timeout: 600_000 });
}

test('an image() field’s picture goes beside the entry as ./name, body drops too, and astro build finds them', async (t) => {
  if (!(await registryReachable())) {
    t.skip('the npm registry is unreachable (npm ping failed), so the site’s packages cannot be installed');
    return;
  }
  const cleanup = cleanupStack();
  try {
    const project = await copyExampleSite(cleanup, 'content-layer-site');
    await run('npm', ['ci', '--no-audit', '--no-fund'], { cwd: project, timeout: 600_000 });
    const pictures = await tempDir(cleanup, 'pictures');
    const source = path.join(pictures, 'heron.png');
    await writeFile(source, PIXEL_PNG);

    const app = await startApp(cleanup, project);
    const { page, pageErrors } = await openPage(cleanup, app);

    // A path relative to the entry is previewed from the entry's folder, even ../ ones.
    await openEntryFromSidebar(page, 'post/2025/field-notes.md');
    await page.getByRole('tab', { name: 'Form' }).click();
    const notesCover = page.locator('.fm-row[data-field="cover"]');
    assert.equal(await notesCover.getByLabel('Image path').inputValue(), '../../../src/assets/shared-cover.jpg');
    await eventually('the shared cover’s preview', async () => (await notesCover.locator('img').count()) === 1);

    await openEntryFromSidebar(page, 'post/first-light/index.md');
    const cover = page.locator('.fm-row[data-field="cover"]');
    assert.equal(await cover.getByLabel('Image path').inputValue(), './cover.png');
    await eventually('the cover’s preview', async () => (await cover.locator('img').count()) === 1);

    // Choose image: the folder offered is the entry's own (an index.md has its own folder).
    await cover.getByRole('button', { name: 'Choose image' }).click();
    const pick = page.getByRole('dialog', { name: 'Choose image' });
    await pick.getByRole('textbox').fill(source);
    await pick.getByRole('button', { name: 'Continue' }).click();
    const folder = page.getByRole('dialog', { name: 'Save image to…' });
    await folder.waitFor();
    assert.equal(await folder.locator('#image-target-dir').inputValue(), 'content/posts/first-light');
    assert.equal(await folder.getByRole('button', { name: 'Beside the entry' }).getAttribute('aria-pressed'), 'true');
    await folder.getByRole('button', { name: 'Continue' }).click();
    await eventually('the success toast', async () =>
      (await page.locator('.toast__message').allTextContents()).includes('Image added to project.'));
    await eventually('the field to read ./heron.webp', async () =>
      (await cover.getByLabel('Image path').inputValue()) === './heron.webp');
    const saved = path.join(project, 'content/posts/first-light/heron.webp');
    assert.equal((await readFile(saved)).subarray(0, 4).toString(), 'RIFF');
    const entry = path.join(project, 'content/posts/first-light/index.md');
    await eventually('the cover in the file', async () => (await readFile(entry, 'utf8')).includes('cover: ./heron.webp'));
    await eventually('the new cover’s preview', async () => (await cover.locator('img').count()) === 1);

    // A picture dropped into a post's body lands beside that post.
    await openEntryFromSidebar(page, 'post/2025/field-notes.md');
    await page.getByRole('tab', { name: 'Markdown' }).click();
    await page.locator('.body-editor .cm-content').click();
    await page.keyboard.press('Control+End');
    await page.locator('.body-editor .cm-content').evaluate((content, bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], 'sketch.png', { type: 'image/png' }));
      content.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [...PIXEL_PNG]);
    const notes = path.join(project, 'content/posts/2025/field-notes.md');
    await eventually('the drop in the file', async () => (await readFile(notes, 'utf8')).includes('![sketch](./sketch.webp)'), 20_000);
    assert.ok(await exists(path.join(project, 'content/posts/2025/sketch.webp')));

    assert.deepEqual(pageErrors, []);
    assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());

    // Astro's own build resolves both against the entries and writes them out.
    await astro(project, 'build');
    // Astro names a built picture after the first file with its content: both are the same pixel.
    const builtPicture = async (page, imgPattern) => {
      const html = await readFile(path.join(project, 'dist', page, 'index.html'), 'utf8');
      const img = html.match(imgPattern)?.[0] ?? '';
      const src = img.match(/src="\/(_astro\/[^"]+)"/)?.[1];
      assert.ok(src, `${page}: ${img || 'no image'}`);
      assert.ok(await exists(path.join(project, 'dist', src)), src);
      return src;
    };
    // The cover is the article's first picture; the dropped one carries its stem as alt text.
    assert.match(await builtPicture('posts/first-light', /<img[^>]*>/), /^_astro\/heron\./);
    await builtPicture('posts/2025/field-notes', /<img[^>]*alt="sketch"[^>]*>/);
  } finally {
    await cleanup.run();
  }
});
