// Reads entries one after another and parses their frontmatter, for the scans that look across
// a collection (draft status, field suggestions). Unreadable or unparsable entries are left out.
import { invoke } from '../lib/bridge';
import { parseFrontmatter, type FrontmatterData } from '../lib/frontmatter';
import type { MarkdownParts } from './entryState';

export async function readFrontmatters(
  projectRoot: string,
  paths: string[],
  stillWanted: () => boolean,
): Promise<Map<string, FrontmatterData>> {
  const found = new Map<string, FrontmatterData>();
  for (const path of paths) {
    if (!stillWanted()) break;
    try {
      const parts = await invoke<MarkdownParts>('read_content_file', { projectRoot, relativePath: path });
      const parsed = parseFrontmatter(parts.frontmatter);
      if (parsed.ok) found.set(path, parsed.data);
    } catch {
      // An entry that cannot be read is simply not counted.
    }
  }
  return found;
}
