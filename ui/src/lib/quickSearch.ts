// The quick search's list as rows: a heading for each collection the query leaves, then its
// matching files. Pure functions; the dialog builds only the rows in view.
import { filterByQuery, type ContentCollection, type ContentFile } from './sidebar';

export type SearchRow =
  | { kind: 'heading'; name: string }
  | { kind: 'file'; file: ContentFile; // Position among the files only, for the keyboard.
      choice: number };

export type RowSpan = { first: number; last: number };

export function searchRows(collections: ContentCollection[], query: string): SearchRow[] {
  const rows: SearchRow[] = [];
  let choice = 0;
  for (const collection of filterByQuery(collections, query)) {
    rows.push({ kind: 'heading', name: collection.name });
    for (const file of collection.files) rows.push({ kind: 'file', file, choice: choice++ });
  }
  return rows;
}

// Where each row starts, from the top of the list, and the list's whole height.
export function rowOffsets(rows: readonly SearchRow[], heights: { heading: number; file: number }): number[] {
  const offsets = new Array<number>(rows.length + 1);
  let y = 0;
  rows.forEach((row, index) => {
    offsets[index] = y;
    y += row.kind === 'heading' ? heights.heading : heights.file;
  });
  offsets[rows.length] = y;
  return offsets;
}

// The rows that touch [top, bottom): the first whose end is below top to the last starting above bottom.
export function rowsInView(offsets: readonly number[], top: number, bottom: number): RowSpan {
  const count = offsets.length - 1;
  if (count <= 0) return { first: 0, last: -1 };
  let low = 0;
  let high = count - 1;
  while (low < high) {
    const middle = (low + high) >> 1;
    if ((offsets[middle + 1] as number) <= top) low = middle + 1;
    else high = middle;
  }
  let last = low;
  while (last + 1 < count && (offsets[last + 1] as number) < bottom) last += 1;
  return { first: low, last };
}

// The row index of the file chosen by keyboard position `choice`.
export function rowOfChoice(rows: readonly SearchRow[], choice: number): number {
  return rows.findIndex((row) => row.kind === 'file' && row.choice === choice);
}
