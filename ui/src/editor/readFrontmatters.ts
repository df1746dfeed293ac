// The frontmatter of many entries, for the scans that look across a collection (draft status,
// field suggestions). The core reads a batch of entries in one call, in parallel, and answers
// only their frontmatter; here it is parsed a slice at a time so the page never stalls. What
// was parsed is kept per project and entry with the file's stamp, and a later scan (another
// collection opened, the project opened again) parses only the entries whose stamp moved.
// Unreadable or unparsable entries are left out.
import { invoke } from '../lib/bridge';
import type { FrontmatterData } from '../lib/frontmatter';
import { loadFrontmatterCodec } from '../lib/frontmatterCodec';
import { yieldToPage } from '../lib/yieldToPage';

type Answer = {
  relativePath: string;
  frontmatter?: string;
  mtimeMs?: number;
  unchanged?: boolean;
  error?: string;
};
type Parsed = { mtimeMs: number; data: FrontmatterData | null };

const BATCH = 1000;
const SLICE_MS = 8;
const parsedByProject = new Map<string, Map<string, Parsed>>();

function parsedIn(projectRoot: string): Map<string, Parsed> {
  let parsed = parsedByProject.get(projectRoot);
  if (!parsed) {
    parsed = new Map();
    parsedByProject.set(projectRoot, parsed);
  }
  return parsed;
}

function askCore(projectRoot: string, paths: string[], parsed: Map<string, Parsed>): Promise<Answer[] | null> {
  const knownMtimes = paths.map((path) => parsed.get(path)?.mtimeMs ?? null);
  return invoke<Answer[]>('read_content_frontmatters', { projectRoot, relativePaths: paths, knownMtimes }).catch(
    () => null,
  );
}

export async function readFrontmatters(
  projectRoot: string,
  paths: string[],
  stillWanted: () => boolean,
): Promise<Map<string, FrontmatterData>> {
  const found = new Map<string, FrontmatterData>();
  // Nothing to read (no collection open) loads no parser either.
  if (paths.length === 0) return found;
  const { parseFrontmatter } = await loadFrontmatterCodec();
  const parsed = parsedIn(projectRoot);
  const batches: string[][] = [];
  for (let start = 0; start < paths.length; start += BATCH) batches.push(paths.slice(start, start + BATCH));

  // The next batch is on its way while this one is parsed.
  let next = batches.length > 0 ? askCore(projectRoot, batches[0] as string[], parsed) : null;
  for (let index = 0; index < batches.length && next; index += 1) {
    const answers = await next;
    next = index + 1 < batches.length ? askCore(projectRoot, batches[index + 1] as string[], parsed) : null;
    if (!answers) continue;
    let sliceStart = performance.now();
    for (const answer of answers) {
      if (performance.now() - sliceStart > SLICE_MS) {
        await yieldToPage();
        if (!stillWanted()) return found;
        sliceStart = performance.now();
      }
      const path = answer.relativePath;
      if (answer.error !== undefined || answer.mtimeMs === undefined) {
        parsed.delete(path);
        continue;
      }
      let entry = parsed.get(path);
      if (!answer.unchanged || !entry || entry.mtimeMs !== answer.mtimeMs) {
        if (answer.frontmatter === undefined) continue;
        const result = parseFrontmatter(answer.frontmatter);
        entry = { mtimeMs: answer.mtimeMs, data: result.ok ? result.data : null };
        parsed.set(path, entry);
      }
      if (entry.data) found.set(path, entry.data);
    }
    if (!stillWanted()) break;
  }
  return found;
}
