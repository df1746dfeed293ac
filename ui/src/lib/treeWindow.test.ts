import { describe, expect, it } from 'vitest';
import { entryTree } from './entryTree';
import type { ContentFile } from './sidebar';
import { nodeHeight, windowedNodes, type RowHeights, type WindowItem } from './treeWindow';

const files = (...paths: string[]): ContentFile[] =>
  paths.map((path) => ({ path, name: path.slice(path.lastIndexOf('/') + 1) }));

// Every row 10 px, except the entries named "tall", which wrap onto three lines.
const heights: RowHeights = {
  folder: () => 10,
  entry: (path) => (path.includes('tall') ? 30 : 10),
};

// "name" for a built entry, "folder[...]" for a built folder, "~height" for a spacer.
const shape = (items: WindowItem[]): string =>
  items
    .map((item) => {
      if (item.kind === 'spacer') return `~${item.height}`;
      if (item.kind === 'entry') return item.node.file.name;
      return `${item.node.name}${item.open ? `[${shape(item.items)}]` : ''}`;
    })
    .join(' ');

const builtHeight = (items: WindowItem[]): number =>
  items.reduce((sum, item) => {
    if (item.kind === 'spacer') return sum + item.height;
    if (item.kind === 'entry') return sum + heights.entry(item.node.file.path);
    return sum + heights.folder(item.node.path) + builtHeight(item.items);
  }, 0);

const flat = files(...Array.from({ length: 10 }, (_, i) => `c/${i}.md`));
const nested = files('c/a/1.md', 'c/a/2.md', 'c/a/b/3.md', 'c/a/b/4.md', 'c/5.md', 'c/6.md');
const allOpen = () => true;

describe('windowed tree rows', () => {
  const cases: Array<[string, ContentFile[], number, [number, number], (path: string) => boolean, string]> = [
    ['all rows inside the window', flat, 0, [0, 1000], allOpen, '0.md 1.md 2.md 3.md 4.md 5.md 6.md 7.md 8.md 9.md'],
    ['rows above and below become one spacer each', flat, 0, [30, 60], allOpen, '~30 3.md 4.md 5.md ~40'],
    ['a row cut by the window edge is built', flat, 0, [35, 55], allOpen, '~30 3.md 4.md 5.md ~40'],
    ['the tree starting below the top', flat, 100, [130, 150], allOpen, '~30 3.md 4.md ~50'],
    ['a window past the end', flat, 0, [500, 600], allOpen, '~100'],
    // a(10) 1(10) 2(10) b(10) 3(10) 4(10) 5(10) 6(10)
    ['a folder whose row is above keeps its row, its early children are a spacer', nested, 0, [52, 58], allOpen, 'a[~20 b[~10 4.md]] ~20'],
    ['a closed folder is one row', nested, 0, [0, 15], (path) => path !== 'c/a', 'a 5.md ~10'],
    ['rows after a closed folder move up', nested, 0, [12, 18], (path) => path !== 'c/a', '~10 5.md ~10'],
  ];
  it.each(cases)('%s', (_name, listing, top, [from, to], isOpen, expected) => {
    const items = windowedNodes(entryTree('c', listing), top, { top: from, bottom: to }, heights, isOpen);
    expect(shape(items)).toBe(expected);
  });

  it('keeps every built row at its true place whatever the window, with rows of different heights', () => {
    const listing = files(
      ...Array.from({ length: 200 }, (_, i) => `c/${['x', 'y/z', 'y/w/v', ''][i % 4]}/${i % 7 === 0 ? 'tall' : 'n'}${i}.md`),
    );
    const tree = entryTree('c', listing);
    const total = tree.reduce((sum, node) => sum + nodeHeight(node, heights, allOpen), 0);
    for (let from = 0; from < total; from += 37) {
      const items = windowedNodes(tree, 0, { top: from, bottom: from + 80 }, heights, allOpen);
      expect(builtHeight(items)).toBe(total);
    }
  });
});
