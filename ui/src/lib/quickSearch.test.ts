import { describe, expect, it } from 'vitest';
import { choiceCount, choicePlace, listHeight, rowsInView, type PlacedRow } from './quickSearch';
import { filterByQuery, type ContentCollection } from './sidebar';

const listing: ContentCollection[] = [
  { name: 'blog', files: [{ path: 'blog/über-uns.md', name: 'über-uns.md' }, { path: 'blog/2024/a.md', name: 'a.md' }] },
  { name: 'docs', files: [{ path: 'docs/en/guide.mdx', name: 'guide.mdx' }, { path: 'docs/fr/guide.mdx', name: 'guide.mdx' }] },
];

// The whole list for a query, as the dialog would lay it out with room for every row.
const wholeList = (query: string) =>
  rowsInView(filterByQuery(listing, query), { heading: 20, file: 40 }, 0, Infinity).map((row) =>
    row.kind === 'heading' ? `#${row.name}` : `${row.choice}:${row.file.path}`,
  );

describe('quick search rows', () => {
  const cases: Array<[string, string, string[]]> = [
    ['a blank query lists everything, headings first', ' ', ['#blog', '0:blog/über-uns.md', '1:blog/2024/a.md', '#docs', '2:docs/en/guide.mdx', '3:docs/fr/guide.mdx']],
    ['files match by path, in any case, beyond ASCII', 'ÜBER', ['#blog', '0:blog/über-uns.md']],
    ['a folder in the path', 'fr/', ['#docs', '0:docs/fr/guide.mdx']],
    ['a collection name keeps all its files', 'docs', ['#docs', '0:docs/en/guide.mdx', '1:docs/fr/guide.mdx']],
    ['nothing', 'zzz', []],
  ];
  it.each(cases)('%s', (_name, query, expected) => {
    expect(wholeList(query)).toEqual(expected);
  });
});

describe('rows in view', () => {
  // heading 20, file 40: blog heading 0, files 20 60 | docs heading 100, files 120 160 | end 200
  const groups = filterByQuery(listing, '');
  const heights = { heading: 20, file: 40 };
  const shape = (rows: PlacedRow[]) =>
    rows.map((row) => (row.kind === 'heading' ? `#${row.name}@${row.top}` : `${row.choice}:${row.file.path}@${row.top}`));
  const cases: Array<[string, number, number, string[]]> = [
    ['the top of the list', 0, 50, ['#blog@0', '0:blog/über-uns.md@20']],
    ['a row cut by the top edge is in view', 30, 70, ['0:blog/über-uns.md@20', '1:blog/2024/a.md@60']],
    ['a row ending at the top edge is not', 60, 110, ['1:blog/2024/a.md@60', '#docs@100']],
    ['a heading cut by the top edge is in view', 110, 125, ['#docs@100', '2:docs/en/guide.mdx@120']],
    ['the end of the list', 150, 1000, ['2:docs/en/guide.mdx@120', '3:docs/fr/guide.mdx@160']],
    ['past the end', 500, 600, []],
    ['a window above the list', -300, 10, ['#blog@0']],
  ];
  it.each(cases)('%s', (_name, top, bottom, expected) => {
    expect(listHeight(groups, heights)).toBe(200);
    expect(shape(rowsInView(groups, heights, top, bottom))).toEqual(expected);
  });

  it('places a chosen file, taking in the heading above a collection\'s first file', () => {
    expect(choicePlace(groups, heights, 2)).toMatchObject({ file: { path: 'docs/en/guide.mdx' }, top: 120, bottom: 160, revealTop: 100 });
    expect(choicePlace(groups, heights, 3)).toMatchObject({ file: { path: 'docs/fr/guide.mdx' }, top: 160, bottom: 200, revealTop: 160 });
    expect(choicePlace(groups, heights, 4)).toBeNull();
    expect(choiceCount(groups)).toBe(4);
  });

  it('is empty for no rows', () => {
    expect(rowsInView([], heights, 0, 100)).toEqual([]);
    expect(listHeight([], heights)).toBe(0);
  });
});
