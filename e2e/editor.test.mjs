import assert from 'node:assert/strict';
import { readFile, utimes, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import {
  cleanupStack,
  copyDemoSite,
  eventually,
  historyCount,
  openEntryFromSidebar,
  PIXEL_PNG,
  openPage,
  startApp,
  waitForText,
} from './support/app.mjs';




async function openEntry(page, entryPath) {
  await openEntryFromSidebar(page, entryPath);
  await page.getByRole('tab', { name: 'Markdown' }).click();
}

const editorText = (page) => page.locator('.body-editor .cm-content').innerText();

async function setUp(cleanup, files) {
  const project = await copyDemoSite(cleanup);
  for (const [relative, text] of Object.entries(files)) await writeFile(path.join(project, relative), text);
  const app = await startApp(cleanup, project);
  const { page, pageErrors } = await openPage(cleanup, app);
  return { project, app, page, pageErrors };
}

test('autosaves 800 ms after the last keystroke, keeping line endings, and resolves a changed file', async () => {
  const cleanup = cleanupStack();
  try {
    const entry = 'notes/crlf.md';
    const { project, app, page, pageErrors } = await setUp(cleanup, {
      'src/content/notes/crlf.md': '---\r\ntitle: Line endings\r\n---\r\n\r\nFirst line\r\n',
    });
    const file = path.join(project, 'src/content', entry);
    const original = await readFile(file, 'utf8');
    await openEntry(page, entry);
    await waitForText(page.getByTestId('save-status'), 'Saved just now');
    await waitForText(page.getByTestId('word-count'), '2 words · < 1 min read');

    // Ten keystrokes 150 ms apart: more than 800 ms of typing, and nothing written meanwhile.
    await page.locator('.body-editor .cm-content').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('End');
    await page.keyboard.type(' and more', { delay: 150 });
    assert.equal(await readFile(file, 'utf8'), original);
    await waitForText(page.getByTestId('save-status'), 'Unsaved…', 2_000);
    await eventually('the autosave', async () => (await readFile(file, 'utf8')) !== original);
    assert.equal(await readFile(file, 'utf8'), '---\r\ntitle: Line endings\r\n---\r\n\r\nFirst line and more\r\n');
    assert.equal(await historyCount(project, entry), 1);
    await waitForText(page.getByTestId('save-status'), 'Saved just now');

    // Another program changes the file; the next edit is refused and the dialog offers a reload.
    const changeOnDisk = async (text) => {
      await writeFile(file, text);
      const later = new Date(Date.now() + 5_000);
      await utimes(file, later, later);
    };
    await changeOnDisk('---\r\ntitle: Line endings\r\n---\r\n\r\nTheirs\r\n');
    await page.keyboard.type('!');
    const dialog = page.getByRole('dialog', { name: 'File changed on disk' });
    await dialog.waitFor();
    assert.match(await dialog.locator('.disk-text').textContent(), /Theirs/);
    await dialog.getByRole('button', { name: 'Reload from disk' }).click();
    await eventually('the disk text in the editor', async () => (await editorText(page)).trim() === 'Theirs');
    await eventually('the dialog to close', async () => (await dialog.count()) === 0);

    // Again, and this time the writer's version wins.
    await changeOnDisk('---\r\ntitle: Line endings\r\n---\r\n\r\nTheirs again\r\n');
    await page.locator('.body-editor .cm-content').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Mine');
    await dialog.waitFor();
    await dialog.getByRole('button', { name: 'Overwrite with my version' }).click();
    await eventually('my version on disk', async () => (await readFile(file, 'utf8')).includes('Mine'));
    const mine = await readFile(file, 'utf8');
    assert.match(mine, /\r\n\r\nTheirs\r\nMine(\r\n)?$/);
    assert.doesNotMatch(mine, /[^\r]\n/, 'every line ends in CRLF, as the file did');
    // The file is written before the answer reaches the page, which then closes the dialog.
    await eventually('the dialog to close', async () => (await dialog.count()) === 0);

    assert.deepEqual(pageErrors, []);
    assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());
  } finally {
    await cleanup.run();
  }
});

test('dropped images: each is saved in turn, a broken one is reported and the others inserted', async () => {
  const cleanup = cleanupStack();
  try {
    const { project, app, page, pageErrors } = await setUp(cleanup, {
      'src/content/notes/pictures.md': '---\ntitle: Pictures\n---\n\nIntro\n',
    });
    const file = path.join(project, 'src/content/notes/pictures.md');
    await openEntry(page, 'notes/pictures.md');
    await page.locator('.body-editor .cm-content').click();
    await page.keyboard.press('Control+End');

    await page.locator('.body-editor .cm-content').evaluate(
      (content, images) => {
        const transfer = new DataTransfer();
        for (const image of images) {
          transfer.items.add(new File([new Uint8Array(image.bytes)], image.name, { type: 'image/png' }));
        }
        content.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      },
      [
        { name: 'first.png', bytes: [...PIXEL_PNG] },
        // The core refuses names with "..": this one fails, the others must still go in.
        { name: 'broken..png', bytes: [...PIXEL_PNG] },
        { name: 'third.png', bytes: [...PIXEL_PNG] },
      ],
    );
    // The fragments reach the file with the next autosave.
    const fragments = (text) => text.match(/!\[[^\]]*\]\([^)]*\)/g) ?? [];
    await eventually('two fragments on disk', async () => fragments(await readFile(file, 'utf8')).length === 2);
    const text = await readFile(file, 'utf8');
    assert.match(text, /first/);
    assert.match(text, /third/);
    assert.doesNotMatch(text, /broken/);
    const errors = await page.locator('.toast--error').count();
    assert.equal(errors, 1);

    assert.deepEqual(pageErrors, []);
    assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());
  } finally {
    await cleanup.run();
  }
});

test('live formatting hides marks away from the cursor and shows them on its line', async () => {
  const cleanup = cleanupStack();
  try {
    const { app, page, pageErrors } = await setUp(cleanup, {
      'src/content/notes/marks.md': '---\ntitle: Marks\n---\n\nSome **bold** words\n\nAnother line\n',
    });
    await openEntry(page, 'notes/marks.md');
    const firstLine = page.locator('.body-editor .cm-line').first();
    // Put the cursor on the last line: the first line shows its words without the marks.
    await page.locator('.body-editor .cm-line').nth(2).click();
    await waitForText(firstLine, 'Some bold words');
    // Clicking into the bold word touches it: its marks show again.
    await firstLine.locator('.tok-strong').first().click();
    await waitForText(firstLine, 'Some **bold** words');

    assert.deepEqual(pageErrors, []);
    assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());
  } finally {
    await cleanup.run();
  }
});
