// The sidebar's marks (draft, missing fields) by entry path. Maps are replaced, never changed in
// place: the sidebar's filter is memoised on the map.
import type { EntryStatus } from '../lib/schema';

export type EntryStatuses = ReadonlyMap<string, EntryStatus>;

export const NO_STATUSES: EntryStatuses = new Map();

// A scan's findings over the marks already known: a found entry's mark is replaced, the rest stay.
export function withStatuses(current: EntryStatuses, found: EntryStatuses): EntryStatuses {
  const merged = new Map(current);
  found.forEach((status, path) => merged.set(path, status));
  return merged;
}

export function withoutStatus(current: EntryStatuses, path: string): EntryStatuses {
  const next = new Map(current);
  next.delete(path);
  return next;
}
