// Many frontmatter texts parsed in a worker, so a scan of thousands of entries never holds up
// typing or painting. Where no worker can run (unit tests, a worker that failed to start), the
// texts are parsed here, yielding to the page every few milliseconds.
import type { FrontmatterData } from '../lib/frontmatter';
import { loadFrontmatterCodec } from '../lib/frontmatterCodec';
import { yieldToPage } from '../lib/yieldToPage';
import type { ParseAnswer, ParseRequest } from './frontmatterWorker';

const SLICE_MS = 8;

type Waiting = (data: Array<FrontmatterData | null> | null) => void;

let worker: Worker | null | undefined;
let nextId = 0;
const waiting = new Map<number, Waiting>();

function failAll() {
  worker = null;
  waiting.forEach((resolve) => resolve(null));
  waiting.clear();
}

function theWorker(): Worker | null {
  if (worker !== undefined) return worker;
  try {
    worker = new Worker(new URL('./frontmatterWorker.ts', import.meta.url), { type: 'module' });
    worker.onmessage = (event: MessageEvent<ParseAnswer>) => {
      waiting.get(event.data.id)?.(event.data.data);
      waiting.delete(event.data.id);
    };
    worker.onerror = failAll;
  } catch {
    worker = null;
  }
  return worker;
}

async function parseHere(texts: string[]): Promise<Array<FrontmatterData | null>> {
  const { parseFrontmatter } = await loadFrontmatterCodec();
  const data: Array<FrontmatterData | null> = [];
  let sliceStart = performance.now();
  for (const text of texts) {
    if (performance.now() - sliceStart > SLICE_MS) {
      await yieldToPage();
      sliceStart = performance.now();
    }
    const parsed = parseFrontmatter(text);
    data.push(parsed.ok ? parsed.data : null);
  }
  return data;
}

export async function parseFrontmatters(texts: string[]): Promise<Array<FrontmatterData | null>> {
  if (texts.length === 0) return [];
  const thread = typeof Worker === 'undefined' ? null : theWorker();
  if (thread) {
    const id = nextId++;
    const answer = await new Promise<Array<FrontmatterData | null> | null>((resolve) => {
      waiting.set(id, resolve);
      const request: ParseRequest = { id, texts };
      thread.postMessage(request);
    });
    if (answer) return answer;
  }
  return parseHere(texts);
}
