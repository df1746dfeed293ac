// The steps in the page behind each figure, on a page opened with the probes installed.
import { armed, evaluateWithin, nextFrame, pageProbes, typeMeasured } from './probes.mjs';

const SLOW_MS = 120_000;

/** Milliseconds from navigation start to the first collection row painted. */
export async function sidebarShown(page) {
  return evaluateWithin(page, 'the sidebar to show a collection', SLOW_MS, () => window.__bench.sidebarShown);
}

/** Once the page's main thread has a moment with nothing to do (at most 10 s from now). */
export function mainThreadIdle(page) {
  return page.evaluate(() => new Promise((resolve) => window.requestIdleCallback(resolve, { timeout: 10_000 })));
}

/** Ctrl+K to the search field focused with results painted, then each key of `query`. */
export async function quickSearch(page, query) {
  await mainThreadIdle(page);
  await page.evaluate(() => {
    window.__bench.arm(
      'keydown',
      () => {
        const input = document.querySelector('.quick-search__input');
        return input !== null && document.activeElement === input && document.querySelector('.quick-search__item') !== null;
      },
      (event) => event.ctrlKey && event.key.toLowerCase() === 'k',
    );
  });
  await page.keyboard.press('Control+K');
  const open = await armed(page, 'the quick search to open with results', SLOW_MS);
  await page.evaluate(() => window.__bench.recordKeys());
  const keys = await typeMeasured(page, query);
  return { open, keys };
}

/** Whether the sidebar says when its status scan is busy (the attribute the figure waits for). */
export function hasScanHook(page) {
  return page.evaluate(() => document.querySelector('.tree')?.hasAttribute('data-status-scan') === true);
}

const SCAN_HOOK_MISSING = 'the sidebar has no data-status-scan attribute on .tree in this build, so a settled status scan cannot be seen';

/** From the click on a collection's toggle to its statuses scanned and painted. */
export async function statusesSettled(page, collection) {
  await page.locator(toggleSelector(collection)).waitFor();
  if (!(await hasScanHook(page))) throw new Error(SCAN_HOOK_MISSING);
  await page.evaluate((selector) => {
    let busy = false;
    const scanState = () => document.querySelector('.tree')?.getAttribute('data-status-scan');
    new MutationObserver((records) => {
      if (records.some((record) => record.oldValue === 'busy') || scanState() === 'busy') busy = true;
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-status-scan'], attributeOldValue: true });
    window.__bench.arm('click', () => busy && scanState() === 'idle', (event) => event.target.closest?.(selector) != null);
  }, toggleSelector(collection));
  await mainThreadIdle(page);
  await page.locator(toggleSelector(collection)).click();
  return armed(page, `the statuses of "${collection}" to settle`, SLOW_MS);
}

/** The long tasks (their durations) in `ms` of doing nothing. */
export function longTasksWhileIdle(page, ms) {
  return page.evaluate((window_) => window.__bench.longTasks(window_), ms);
}

/** Opens a collection and waits for the entry's row, and for the status scan when it is seen. */
export async function showEntryRow(page, entryPath) {
  const collection = entryPath.split('/')[0];
  const toggle = page.locator(toggleSelector(collection));
  await toggle.waitFor();
  if ((await toggle.getAttribute('aria-expanded')) !== 'true') await toggle.click();
  await page.locator(entrySelector(entryPath)).waitFor({ timeout: SLOW_MS });
  if (await hasScanHook(page)) {
    await page.waitForFunction(() => document.querySelector('.tree')?.getAttribute('data-status-scan') === 'idle', null, { timeout: SLOW_MS });
  }
}

/** From the click on the entry's row to the editor painted, shown, editable, with `firstLine` in it. */
export async function openEntry(page, entryPath, firstLine) {
  await page.evaluate((text) => {
    window.__bench.arm('click', () =>
      [...document.querySelectorAll('.cm-content[contenteditable="true"]')].some(
        (content) => content.offsetHeight > 0 && content.textContent.includes(text),
      ));
  }, firstLine);
  await mainThreadIdle(page);
  await page.locator(entrySelector(entryPath)).click();
  return armed(page, `${entryPath} to show in the editor`, SLOW_MS);
}

/** Wheel steps over the editor, a frame between; the gaps between frames meanwhile. */
export async function scrollEditor(page, steps, pixels) {
  const box = await page.locator('.cm-scroller:visible').first().boundingBox();
  if (box === null) throw new Error('no editor shown on the page');
  await page.mouse.move(box.x + box.width / 2, box.y + Math.min(box.height / 2, 300));
  await nextFrame(page);
  await nextFrame(page);
  const start = await scrollTopOfEditor(page);
  await page.evaluate(() => window.__bench.startFrames());
  for (let i = 0; i < steps; i++) {
    await page.mouse.wheel(0, pixels);
    await nextFrame(page);
  }
  const gaps = await page.evaluate(() => window.__bench.stopFrames());
  if ((await scrollTopOfEditor(page)) <= start) throw new Error('the mouse wheel did not scroll the editor');
  return gaps;
}

function scrollTopOfEditor(page) {
  return page.evaluate(() => window.__bench.editorScroller().scrollTop);
}

/** Puts the cursor at the end of a line in the middle of the document, by scroll and click. */
export async function cursorToMiddle(page) {
  await page.evaluate(() => {
    const scroller = window.__bench.editorScroller();
    scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) / 2;
  });
  // The line of text nearest the middle of the view, once the editor has drawn the new place.
  const handle = await page.waitForFunction(() => {
    const view = window.__bench.editorScroller().getBoundingClientRect();
    const top = Math.max(view.top, 0);
    const bottom = Math.min(view.bottom, window.innerHeight);
    const middle = (top + bottom) / 2;
    let best = null;
    for (const line of document.querySelectorAll('.cm-content .cm-line')) {
      const rect = line.getBoundingClientRect();
      if (rect.top < top || rect.bottom > bottom || line.textContent.trim() === '') continue;
      const y = (rect.top + rect.bottom) / 2;
      if (best === null || Math.abs(y - middle) < Math.abs(best.y - middle)) best = { x: rect.left + 4, y };
    }
    return best;
  }, null, { timeout: SLOW_MS });
  const point = await handle.jsonValue();
  await page.mouse.click(point.x, point.y);
  await page.keyboard.press('End');
  await page.waitForFunction(() => document.activeElement?.closest('.cm-content') != null, null, { timeout: SLOW_MS });
}

/** The latency of each key of `text` typed in the page's focused field. */
export async function typeInPage(page, text) {
  await mainThreadIdle(page);
  await page.evaluate(() => window.__bench.recordKeys());
  return typeMeasured(page, text);
}

/** A new page of the bare `body` with the probes, for a reference measured beside the app. */
async function barePage(context, body) {
  const page = await context.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.setContent(`<!doctype html><meta charset="utf-8">${body}`);
  await page.evaluate(pageProbes);
  return page;
}

/** A page of one textarea holding `content`, the cursor mid-text; answers that page. */
export async function textareaPage(context, content) {
  const page = await barePage(context, '<textarea style="width:900px;height:700px;font:16px/1.8 sans-serif"></textarea>');
  await page.evaluate((text) => {
    const area = document.querySelector('textarea');
    area.value = text;
    const middle = text.indexOf('\n', Math.floor(text.length / 2));
    area.focus();
    area.setSelectionRange(middle, middle);
  }, content);
  await nextFrame(page);
  return page;
}

/** A page of one empty text field, focused: the quick search's field without the app around it. */
export async function inputPage(context) {
  const page = await barePage(context, '<input style="width:30rem;font:15px sans-serif">');
  await page.focus('input');
  await nextFrame(page);
  return page;
}

function toggleSelector(collection) {
  return `.tree__collection[data-collection="${collection}"] .tree__toggle`;
}

function entrySelector(entryPath) {
  return `.entry[data-path="${entryPath}"] .entry__open`;
}
