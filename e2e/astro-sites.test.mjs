// What writers ran into on real Astro sites, each on the docs fixture: flow-style frontmatter,
// the scroll position of the next entry, clicks near hiding marks, and MDX's own blocks.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { cleanupStack, copyFixtureSite, eventually, openPage, startApp } from './support/app.mjs';

async function setUp(cleanup) {
  const project = await copyFixtureSite(cleanup, 'docs-site');
  const app = await startApp(cleanup, project);
  const { page, pageErrors } = await openPage(cleanup, app);
  // The project is open once its collections are listed.
  await page.locator('.tree__collection[data-collection="docs"]').waitFor({ timeout: 20_000 });
  return { project, app, page, pageErrors, fileOf: (entry) => path.join(project, 'src/content', entry) };
}

async function finish(app, pageErrors) {
  assert.deepEqual(pageErrors, []);
  assert.deepEqual(await app.stop(), { code: 0, signal: null }, app.log());
}

const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Through the quick search, which finds an entry however deep its folder is. Resolves once the
// word count shows another entry than before.
async function openEntry(page, entryPath) {
  const count = page.getByTestId('word-count');
  const before = (await count.count()) > 0 ? await count.textContent() : null;
  await page.keyboard.press('Control+k');
  const search = page.getByRole('dialog', { name: 'Search content files' });
  await search.getByPlaceholder('Search files…').fill(entryPath);
  await search
    .locator('.quick-search__item', { has: page.locator('.quick-search__path', { hasText: new RegExp(`^${escaped(entryPath)}$`) }) })
    .click();
  await eventually('the search to close', async () => (await search.count()) === 0);
  await eventually(`${entryPath} to open`, async () => (await count.count()) > 0 && (await count.textContent()) !== before);
}

// True once the file reads as expected (the text, or a test of it); else fails with what it reads.
async function fileReads(file, expected) {
  const text = await readFile(file, 'utf8');
  if (typeof expected === 'function' ? expected(text) : text === expected) return true;
  throw new Error(`the file reads:\n${text}`);
}

const editorLine = (page, text) => page.locator('.body-editor .cm-line', { hasText: text });

// The middle of `word` inside the editor line holding `lineText`, in page coordinates.
function wordCenter(page, lineText, word) {
  return page.evaluate(
    ({ lineText, word }) => {
      const line = [...document.querySelectorAll('.body-editor .cm-line')].find((l) => l.textContent.includes(lineText));
      const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const at = node.textContent.search(new RegExp(`\\b${word}\\b`));
        if (at < 0) continue;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + word.length);
        const box = range.getBoundingClientRect();
        return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
      }
      throw new Error(`no "${word}" in the line "${lineText}"`);
    },
    { lineText, word },
  );
}

test('a flow list or mapping changed in the form keeps its style', async () => {
  const cleanup = cleanupStack();
  try {
    const { app, page, pageErrors, fileOf } = await setUp(cleanup);
    const file = fileOf('blog/flow-tags.md');
    const before = (await readFile(file, 'utf8')).split('\n');
    await openEntry(page, 'blog/flow-tags.md');
    await page.getByRole('tab', { name: 'Form' }).click();

    const tags = page.locator('.fm-row[data-field="tags"] input');
    await tags.fill('indieweb');
    await tags.press('Enter');
    await page.locator('.fm-row[data-field="author.name"] input').fill('Ann Lee');

    const expected = before.map((line) =>
      line
        .replace('tags: ["webmentions", "astro", "social"]', 'tags: ["webmentions", "astro", "social", "indieweb"]')
        .replace('author: {name: Ann Example, url: "https://ann.example"}', 'author: {name: Ann Lee, url: "https://ann.example"}'),
    );
    await eventually('the autosave of both fields', () => fileReads(file, expected.join('\n')));
    await finish(app, pageErrors);
  } finally {
    await cleanup.run();
  }
});

test('another entry opens at its top, or at the search hit it was opened for', async () => {
  const cleanup = cleanupStack();
  try {
    const { app, page, pageErrors } = await setUp(cleanup);
    const scroller = page.locator('.markdown-pane__scroll');
    const scrollTop = () => scroller.evaluate((el) => el.scrollTop);
    const toMiddle = async () => {
      await scroller.evaluate((el) => {
        el.scrollTop = el.scrollHeight / 2;
      });
      await eventually('the pane to stay scrolled', async () => (await scrollTop()) > 10_000);
    };
    // Whether the line is drawn, whole, inside the visible part of the pane.
    const inPane = async (text) => {
      const box = await scroller.boundingBox();
      return editorLine(page, text).evaluateAll(
        (lines, { top, bottom }) => lines.some((line) => line.getBoundingClientRect().top >= top && line.getBoundingClientRect().bottom <= bottom),
        { top: box.y, bottom: box.y + box.height },
      );
    };

    await openEntry(page, 'docs/en/long-entry.md');
    await page.getByRole('tab', { name: 'Markdown' }).click();
    await toMiddle();

    await openEntry(page, 'docs/en/another-long-entry.md');
    await eventually('the pane back at the top', async () => (await scrollTop()) === 0);
    await eventually('the first line in view', () => inPane('Ἀρχή — the top of the second long entry.'));

    // A hit of the find panel, deep in the first entry, from the middle of the second.
    await toMiddle();
    await page.keyboard.press('Control+Shift+F');
    const find = page.getByRole('dialog', { name: 'Find in project' });
    await find.getByPlaceholder('Search…').fill('Leuchtturmwärter');
    await find.getByPlaceholder('Search…').press('Enter');
    await find.locator('.find-hit').click();
    await eventually('the hit in view', () => inPane('The Leuchtturmwärter keeps the one light on this coast.'), 20_000);
    assert.ok((await scrollTop()) > 10_000);

    await finish(app, pageErrors);
  } finally {
    await cleanup.run();
  }
});

test('a double click acts on the word under the pointer while marks hide or show', async () => {
  const cleanup = cleanupStack();
  try {
    const { app, page, pageErrors, fileOf } = await setUp(cleanup);
    const file = fileOf('blog/flow-tags.md');
    await openEntry(page, 'blog/flow-tags.md');
    await page.getByRole('tab', { name: 'Markdown' }).click();
    const link = 'See [the endpoint guide](https://webmention.example/docs/sending-your-first-mention) before editing';
    const bold = 'Most of this is **as if we go** through the motions of a pingback.';

    const cases = [
      {
        name: 'the caret leaves a link, whose address hides',
        placeCaret: async () => {
          // Into the link, then away with the pointer: its marks show.
          const at = await wordCenter(page, 'the endpoint guide', 'endpoint');
          await page.mouse.click(at.x, at.y);
          await page.mouse.move(5, 5);
          await editorLine(page, link).waitFor();
        },
        line: 'before editing',
        word: 'anything',
        typed: 'everything',
        expected: `${link} everything here, then test it.`,
      },
      {
        name: 'the caret enters bold text, whose marks show',
        placeCaret: async () => {
          await page.keyboard.press('Control+Home');
          await editorLine(page, 'Most of this is as if we go through').waitFor();
        },
        line: 'Most of this is',
        word: 'if',
        typed: 'IF',
        expected: bold.replace('as if we', 'as IF we'),
      },
    ];
    for (const { name, placeCaret, line, word, typed, expected } of cases) {
      await placeCaret();
      const at = await wordCenter(page, line, word);
      await page.mouse.dblclick(at.x, at.y);
      await page.keyboard.type(typed);
      await eventually(`the edit to land (${name})`, () => fileReads(file, (text) => text.split('\n').includes(expected)));
    }
    await finish(app, pageErrors);
  } finally {
    await cleanup.run();
  }
});

test('MDX statements, component tags and directives show as such, not as prose', async () => {
  const cleanup = cleanupStack();
  try {
    const { app, page, pageErrors } = await setUp(cleanup);
    await openEntry(page, 'docs/en/guides/components.mdx');
    await page.getByRole('tab', { name: 'Markdown' }).click();

    const classOf = (text) => editorLine(page, text).first().getAttribute('class');
    const kinds = [
      ["import Card from '../../../../components/Card.astro';", 'cm-live-esm'],
      ["} from '@astrojs/starlight/components';", 'cm-live-esm'],
      ["  name: '**Spring** release',", 'cm-live-esm'],
      ['<Card', 'cm-live-jsx'],
      ['  icon={release.name}', 'cm-live-jsx'],
      ['</Card>', 'cm-live-jsx'],
      ['  <TabItem label="npm">', 'cm-live-jsx'],
      ['<Card title="Done" />', 'cm-live-jsx'],
      [':::note[Before you begin]', 'cm-live-directive'],
    ];
    for (const [text, kind] of kinds) {
      await eventually(`"${text}" shown as ${kind}`, async () => (await classOf(text))?.split(' ').includes(kind));
    }
    // JavaScript colours inside the statements, once its parser has loaded.
    await eventually('the import keyword coloured', async () =>
      (await editorLine(page, 'import Card').locator('span', { hasText: /^import$/ }).first().getAttribute('class'))?.includes('tok-keyword'));
    // The text between the tags is still live Markdown; prose is no code.
    for (const text of ['Read the setup notes first.', 'Check your Node.js version.', 'Pages can hold components between their paragraphs.']) {
      await editorLine(page, text).waitFor();
      assert.doesNotMatch(await classOf(text), /cm-live-codeblock/);
    }

    // Directives in Markdown entries too.
    await openEntry(page, 'docs/en/guides/asides.md');
    await eventually('the directive fence', async () => (await classOf(':::tip[Keep it short]'))?.includes('cm-live-directive'));
    await editorLine(page, 'One idea per aside.').waitFor();
    await finish(app, pageErrors);
  } finally {
    await cleanup.run();
  }
});
