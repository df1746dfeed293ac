// Which entries of the open collections are drafts and which miss required fields.
import { readFrontmatters } from '../frontmatter/readFrontmatters';
import { collectionOf, entryStatus, schemaForPath, type SchemaMap } from '../lib/schema';
import type { ContentCollection, EntryStatus } from '../lib/sidebar';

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
  const statuses = new Map<string, EntryStatus>();
  const read = await readFrontmatters(projectRoot, paths, stillWanted);
  read.forEach((data, path) => statuses.set(path, entryStatus(data, schemaForPath(schema, path))));
  return statuses;
}
