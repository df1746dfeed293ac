// Reads every entry of the open collections, one after another, and works out which are drafts
// and which miss required fields. Unreadable or unparsable entries are left out.
import { invoke } from '../lib/bridge';
import { parseFrontmatter } from '../lib/frontmatter';
import { collectionOf, entryStatus, schemaForPath, type SchemaMap } from '../lib/schema';
import type { ContentCollection, EntryStatus } from '../lib/sidebar';
import type { MarkdownParts } from '../editor/entryState';

export function scannedPaths(collections: ContentCollection[], openCols: Record<string, boolean>): string[] {
  return collections
    .filter((collection) => openCols[collection.name] === true)
    .flatMap((collection) => collection.files.map((file) => file.path))
    .filter((path) => collectionOf(path) !== null);
}

export async function scanEntryStatuses(
  projectRoot: string,
  paths: string[],
  schema: SchemaMap | null,
  stillWanted: () => boolean,
): Promise<Map<string, EntryStatus>> {
  const found = new Map<string, EntryStatus>();
  for (const path of paths) {
    if (!stillWanted()) break;
    try {
      const parts = await invoke<MarkdownParts>('read_content_file', { projectRoot, relativePath: path });
      const parsed = parseFrontmatter(parts.frontmatter);
      if (parsed.ok) found.set(path, entryStatus(parsed.data, schemaForPath(schema, path)));
    } catch {
      // An entry that cannot be read simply has no status.
    }
  }
  return found;
}
