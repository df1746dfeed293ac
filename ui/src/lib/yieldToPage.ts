// Lets the page paint and handle input before long work goes on. A message on a channel runs
// as the next task without the clamping nested timers get.
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

// Runs `work` once the page has nothing else to do (or after `timeoutMs` at the latest), and
// answers a way to call it off. WebKit has no requestIdleCallback; a short timer stands in.
export function whenIdle(work: () => void, timeoutMs: number): () => void {
  if (typeof window.requestIdleCallback === 'function') {
    const handle = window.requestIdleCallback(work, { timeout: timeoutMs });
    return () => window.cancelIdleCallback(handle);
  }
  const timer = window.setTimeout(work, Math.min(timeoutMs, 50));
  return () => window.clearTimeout(timer);
}

// Runs `work` in the first task after the next frame has been painted, and answers a way to
// call it off.
export function afterNextPaint(work: () => void): () => void {
  let cancelled = false;
  const frame = window.requestAnimationFrame(() => {
    void yieldToPage().then(() => {
      if (!cancelled) work();
    });
  });
  return () => {
    cancelled = true;
    window.cancelAnimationFrame(frame);
  };
}

// When the last key was pressed anywhere in the page, heard from the page's start: the first
// wait of all must know about the keys just before it.
let lastKeyAt: number | null = null;
let hearingKeys = false;

function hearKeys(): void {
  if (hearingKeys || typeof window === 'undefined') return;
  hearingKeys = true;
  window.addEventListener('keydown', () => (lastKeyAt = performance.now()), { capture: true, passive: true });
}
hearKeys();

// Runs `work` once no key has been pressed for `restMs`: at once when none was, else as soon as
// the keys rest. Answers a way to call it off. Background results (the status scan's marks)
// wait this way, so the rows they change are not laid out and painted in a frame a key waits
// for.
export function whenTypingRests(work: () => void, restMs: number): () => void {
  hearKeys();
  let timer: number | undefined;
  const check = () => {
    const resting = lastKeyAt === null ? restMs : performance.now() - lastKeyAt;
    if (resting >= restMs) work();
    else timer = window.setTimeout(check, restMs - resting);
  };
  check();
  return () => window.clearTimeout(timer);
}
