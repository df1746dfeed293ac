// The form's changes to the open entry. Each lands on the entry's data as it is when it runs;
// once another entry is open, a late answer (an image save, a confirmed removal) has nothing
// left to change.
import type { EntryState } from '../editor/entryState';
import { getAtPath, removeAtPath, setAtPath, type FieldPath } from '../frontmatter/fieldPaths';

export function withFieldUpdated(
  entry: EntryState,
  entryPath: string,
  path: FieldPath,
  updater: (current: unknown) => unknown,
): EntryState {
  if (entry.selectedPath !== entryPath) return entry;
  return {
    ...entry,
    frontmatterData: setAtPath(entry.frontmatterData, path, updater(getAtPath(entry.frontmatterData, path))),
  };
}

export function withFieldRemoved(entry: EntryState, entryPath: string, path: FieldPath): EntryState {
  if (entry.selectedPath !== entryPath) return entry;
  return { ...entry, frontmatterData: removeAtPath(entry.frontmatterData, path) };
}
