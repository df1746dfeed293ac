// The frontmatter of many entries, for the scans that look across a collection (draft status,
// field suggestions). The core reads a batch of entries in one call, in parallel, and answers
// only their frontmatter; a worker parses it, so the page never stalls. What
// was parsed is kept per project and entry with the file's stamp, and a later scan (another
// collection opened, the project opened again) parses only the entries whose stamp moved.
// Unreadable or unparsable entries are left out.
import { invoke } from '../lib/bridge';
import type { FrontmatterRead } from '../lib/commands';
import type { FrontmatterData } from '../lib/frontmatter';
import { parseFrontmatters } from './parseOffThread';

type Parsed = { mtimeMs: number; data: FrontmatterData | null };

const BATCH = 1000;
const parsedByProject = new Map<string, Map<string, Parsed>>();

function parsedIn(projectRoot: string): Map<string, Parsed> {
  let parsed = parsedByProject.get(projectRoot);
  if (!parsed) {
    parsed = new Map();
    parsedByProject.set(projectRoot, parsed);
  }
  return parsed;
}

function askCore(projectRoot: string, paths: string[], parsed: Map<string, Parsed>): Promise<FrontmatterRead[] | null> {
  const knownMtimes = paths.map((path) => parsed.get(path)?.mtimeMs ?? null);
  return invoke('read_content_frontmatters', { projectRoot, relativePaths: paths, knownMtimes }).catch(
    () => null,
  );
}

export async function readFrontmatters(
  projectRoot: string,
  paths: string[],
  stillWanted: () => boolean,
): Promise<Map<string, FrontmatterData>> {
  const found = new Map<string, FrontmatterData>();
  if (paths.length === 0) return found;
  const parsed = parsedIn(projectRoot);
  const batches: string[][] = [];
  for (let start = 0; start < paths.length; start += BATCH) batches.push(paths.slice(start, start + BATCH));

  // The next batch is on its way while this one is parsed.
  let next = batches.length > 0 ? askCore(projectRoot, batches[0] as string[], parsed) : null;
  for (let index = 0; index < batches.length && next; index += 1) {
    const answers = await next;
    next = index + 1 < batches.length ? askCore(projectRoot, batches[index + 1] as string[], parsed) : null;
    if (!answers) continue;
    const fresh = answers.filter((answer) => {
      const known = parsed.get(answer.relativePath);
      const unchanged = answer.unchanged === true && known !== undefined && known.mtimeMs === answer.mtimeMs;
      return answer.error === undefined && answer.frontmatter !== undefined && !unchanged;
    });
    const data = await parseFrontmatters(fresh.map((answer) => answer.frontmatter as string));
    if (!stillWanted()) return found;
    fresh.forEach((answer, at) => parsed.set(answer.relativePath, { mtimeMs: answer.mtimeMs as number, data: data[at] ?? null }));
    for (const answer of answers) {
      const entry = parsed.get(answer.relativePath);
      if (answer.error !== undefined || answer.mtimeMs === undefined || entry?.mtimeMs !== answer.mtimeMs) {
        parsed.delete(answer.relativePath);
        continue;
      }
      if (entry.data) found.set(answer.relativePath, entry.data);
    }
  }
  return found;
}
