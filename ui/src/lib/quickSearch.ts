// The quick search's list: a heading for each collection the query leaves, then its matching
// files. Every heading is as tall as every other, and every file row too, so where a row sits
// is worked out from the counts: a key typed over ten thousand entries makes no row objects
// beyond those in view. Pure functions over the filtered collections.
import type { ContentCollection, ContentFile } from './sidebar';

export type RowHeights = { heading: number; file: number };

export type PlacedRow =
  | { kind: 'heading'; name: string; top: number }
  // `choice`: the file's position among the files only, for the keyboard.
  | { kind: 'file'; file: ContentFile; choice: number; top: number };

export function choiceCount(groups: readonly ContentCollection[]): number {
  let count = 0;
  for (const group of groups) count += group.files.length;
  return count;
}

export function listHeight(groups: readonly ContentCollection[], heights: RowHeights): number {
  return groups.length * heights.heading + choiceCount(groups) * heights.file;
}

// The rows that touch [top, bottom), with their places from the top of the list.
export function rowsInView(groups: readonly ContentCollection[], heights: RowHeights, top: number, bottom: number): PlacedRow[] {
  const rows: PlacedRow[] = [];
  let y = 0;
  let choice = 0;
  for (const group of groups) {
    if (y >= bottom) break;
    const count = group.files.length;
    const filesTop = y + heights.heading;
    const groupBottom = filesTop + count * heights.file;
    if (groupBottom > top) {
      if (filesTop > top) rows.push({ kind: 'heading', name: group.name, top: y });
      const first = Math.max(0, Math.floor((top - filesTop) / heights.file));
      const last = Math.min(count - 1, Math.ceil((bottom - filesTop) / heights.file) - 1);
      for (let index = first; index <= last; index += 1) {
        rows.push({ kind: 'file', file: group.files[index] as ContentFile, choice: choice + index, top: filesTop + index * heights.file });
      }
    }
    y = groupBottom;
    choice += count;
  }
  return rows;
}

// Where the file at keyboard position `choice` sits; `revealTop` takes in its collection's
// heading when it is the collection's first file.
export function choicePlace(
  groups: readonly ContentCollection[],
  heights: RowHeights,
  choice: number,
): { file: ContentFile; top: number; bottom: number; revealTop: number } | null {
  let y = 0;
  let before = 0;
  for (const group of groups) {
    const index = choice - before;
    const filesTop = y + heights.heading;
    if (index >= 0 && index < group.files.length) {
      const top = filesTop + index * heights.file;
      return { file: group.files[index] as ContentFile, top, bottom: top + heights.file, revealTop: index === 0 ? y : top };
    }
    y = filesTop + group.files.length * heights.file;
    before += group.files.length;
  }
  return null;
}
