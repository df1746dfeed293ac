// What the benchmark measures inside the page. `pageProbes` runs in the page before its own
// scripts (as an init script); the functions below drive it from Node. Every time is
// performance.now(), so 0 is the page's navigation start.

/* global window, document, performance, requestAnimationFrame, MutationObserver, MessageChannel, PerformanceObserver, getComputedStyle */
export function pageProbes() {
  // The first task after the frame that follows a change: the change has been painted by then.
  const afterPaint = (done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => done(performance.now());
    channel.port2.postMessage(0);
  };

  // Resolves with the time the first frame in which `holds()` is true was painted.
  const paintedWhen = (holds) =>
    new Promise((resolve) => {
      let seen = false;
      const check = (inFrame) => {
        if (seen || !holds()) return;
        seen = true;
        observer.disconnect();
        if (inFrame) afterPaint(resolve);
        else requestAnimationFrame(() => afterPaint(resolve));
      };
      const observer = new MutationObserver(() => check(false));
      observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
      const poll = () => {
        check(true);
        if (!seen) requestAnimationFrame(poll);
      };
      requestAnimationFrame(poll);
      check(false);
    });

  const keyLatencies = [];
  let keyWaiters = [];
  const bench = {
    paintedWhen,
    sidebarShown: paintedWhen(() => document.querySelector('.tree__collection') !== null),

    // From the next `type` event that `wanted` accepts (seen first, on the window) to the paint
    // of the first frame in which `holds()` is true.
    arm(type, holds, wanted = () => true) {
      bench.pending = new Promise((resolve) => {
        const listener = (event) => {
          if (!wanted(event)) return;
          window.removeEventListener(type, listener, true);
          const start = performance.now();
          paintedWhen(holds).then((end) => resolve(end - start));
        };
        window.addEventListener(type, listener, true);
      });
    },

    // Every keydown from now on: from the key to the first task after the next frame.
    recordKeys() {
      window.addEventListener(
        'keydown',
        (event) => {
          if (['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) return;
          const start = performance.now();
          requestAnimationFrame(() =>
            afterPaint((end) => {
              keyLatencies.push(end - start);
              const ready = keyWaiters.filter((waiter) => keyLatencies.length >= waiter.count);
              keyWaiters = keyWaiters.filter((waiter) => keyLatencies.length < waiter.count);
              for (const waiter of ready) waiter.resolve();
            }),
          );
        },
        true,
      );
    },
    keyLatencies,
    keysMeasured(count) {
      if (keyLatencies.length >= count) return Promise.resolve();
      return new Promise((resolve) => keyWaiters.push({ count, resolve }));
    },

    // Gaps between frames while a recording runs.
    frames: null,
    startFrames() {
      const times = [];
      bench.frames = times;
      const tick = (time) => {
        if (bench.frames !== times) return;
        times.push(time);
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    },
    stopFrames() {
      const times = bench.frames ?? [];
      bench.frames = null;
      return times.slice(1).map((time, i) => time - times[i]);
    },

    // The box that scrolls the body editor: CodeMirror's scroller, or the first one around it.
    editorScroller() {
      let box = [...document.querySelectorAll('.cm-content')].find((content) => content.offsetHeight > 0) ?? null;
      while (box && !(box.scrollHeight > box.clientHeight + 1 && /(auto|scroll)/.test(getComputedStyle(box).overflowY))) {
        box = box.parentElement;
      }
      if (!box) throw new Error('nothing scrolls around the editor');
      return box;
    },

    // The durations of the long tasks in the next `ms` milliseconds.
    longTasks(ms) {
      return new Promise((resolve) => {
        const durations = [];
        const observer = new PerformanceObserver((list) => durations.push(...list.getEntries().map((entry) => entry.duration)));
        observer.observe({ type: 'longtask' });
        window.setTimeout(() => {
          durations.push(...observer.takeRecords().map((entry) => entry.duration));
          observer.disconnect();
          resolve(durations);
        }, ms);
      });
    },
  };
  window.__bench = bench;
}

/** The next frame, and the task after it, in the page. */
export function nextFrame(page) {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
}

/** Types `text` one key at a time, each key's latency measured before the next is pressed. */
export async function typeMeasured(page, text) {
  const before = await page.evaluate(() => window.__bench.keyLatencies.length);
  for (const [i, char] of [...text].entries()) {
    await page.keyboard.type(char);
    await page.evaluate((count) => window.__bench.keysMeasured(count), before + i + 1);
  }
  return page.evaluate((from) => window.__bench.keyLatencies.slice(from), before);
}

/** Evaluates `body` in the page, or fails with `what` once `timeoutMs` passes. */
export async function evaluateWithin(page, what, timeoutMs, body, arg) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: nothing within ${timeoutMs} ms`)), timeoutMs);
  });
  try {
    return await Promise.race([page.evaluate(body, arg), late]);
  } finally {
    clearTimeout(timer);
  }
}

/** The pending measurement started by `arm`. */
export function armed(page, what, timeoutMs) {
  return evaluateWithin(page, what, timeoutMs, () => window.__bench.pending);
}
