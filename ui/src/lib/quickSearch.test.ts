import { describe, expect, it } from 'vitest';
import { rowOffsets, rowsInView, searchRows, type SearchRow } from './quickSearch';
import type { ContentCollection } from './sidebar';

const listing: ContentCollection[] = [
  { name: 'blog', files: [{ path: 'blog/über-uns.md', name: 'über-uns.md' }, { path: 'blog/2024/a.md', name: 'a.md' }] },
  { name: 'docs', files: [{ path: 'docs/en/guide.mdx', name: 'guide.mdx' }, { path: 'docs/fr/guide.mdx', name: 'guide.mdx' }] },
];

const shape = (rows: SearchRow[]) => rows.map((row) => (row.kind === 'heading' ? `#${row.name}` : `${row.choice}:${row.file.path}`));

describe('quick search rows', () => {
  const cases: Array<[string, string, string[]]> = [
    ['a blank query lists everything, headings first', ' ', ['#blog', '0:blog/über-uns.md', '1:blog/2024/a.md', '#docs', '2:docs/en/guide.mdx', '3:docs/fr/guide.mdx']],
    ['files match by path, in any case, beyond ASCII', 'ÜBER', ['#blog', '0:blog/über-uns.md']],
    ['a folder in the path', 'fr/', ['#docs', '0:docs/fr/guide.mdx']],
    ['a collection name keeps all its files', 'docs', ['#docs', '0:docs/en/guide.mdx', '1:docs/fr/guide.mdx']],
    ['nothing', 'zzz', []],
  ];
  it.each(cases)('%s', (_name, query, expected) => {
    expect(shape(searchRows(listing, query))).toEqual(expected);
  });
});

describe('rows in view', () => {
  // heading 20, file 40: offsets 0 20 60 100 | 120 160 200
  const rows = searchRows(listing, '');
  const offsets = rowOffsets(rows, { heading: 20, file: 40 });
  const cases: Array<[string, number, number, [number, number]]> = [
    ['the top of the list', 0, 50, [0, 1]],
    ['a row cut by the top edge is in view', 30, 70, [1, 2]],
    ['a row ending at the top edge is not', 60, 110, [2, 3]],
    ['the end of the list', 150, 1000, [4, 5]],
    ['past the end keeps the last row', 500, 600, [5, 5]],
  ];
  it.each(cases)('%s', (_name, top, bottom, [first, last]) => {
    expect(offsets).toEqual([0, 20, 60, 100, 120, 160, 200]);
    expect(rowsInView(offsets, top, bottom)).toEqual({ first, last });
  });

  it('is empty for no rows', () => {
    expect(rowsInView(rowOffsets([], { heading: 20, file: 40 }), 0, 100)).toEqual({ first: 0, last: -1 });
  });
});
