// How a project's stored view session comes back once its listing is in.
import type { ContentCollection } from '../lib/sidebar';

export type OpenMarks = Record<string, boolean>;

// The stored entry to open again, and the collection to open for its row: only an entry that is
// still listed, and only a path inside a collection opens one.
export function entryToRestore(
  selectedPath: string | null,
  listing: readonly ContentCollection[],
): { path: string; collection: string | null } | null {
  const path = selectedPath;
  if (!path || !listing.some((collection) => collection.files.some((file) => file.path === path))) return null;
  const segments = path.split('/');
  return { path, collection: segments.length >= 2 ? (segments[0] as string) : null };
}

// Marks the writer set while the session was being read win over the stored ones.
export function withStoredMarks(current: OpenMarks, stored: OpenMarks, alsoOpen: string | null = null): OpenMarks {
  const merged = { ...stored, ...current };
  return alsoOpen === null ? merged : { ...merged, [alsoOpen]: true };
}
