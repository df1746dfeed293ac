import { describe, expect, it } from 'vitest';
import { entryTree, folderOpenTest, keptTree, foldersOnPath, withCollectionOpen, withFoldersOpen, type TreeNode } from './entryTree';
import type { ContentFile } from './sidebar';

const files = (...paths: string[]): ContentFile[] =>
  paths.map((path) => ({ path, name: path.slice(path.lastIndexOf('/') + 1) }));

// "folder(count)[children]" and bare entry names, so a case reads as the sidebar would show it.
const shape = (nodes: TreeNode[]): string =>
  nodes
    .map((node) => (node.kind === 'entry' ? node.file.name : `${node.name}(${node.count})[${shape(node.children)}]`))
    .join(', ');

const entriesInOrder = (nodes: TreeNode[]): string[] =>
  nodes.flatMap((node) => (node.kind === 'entry' ? [node.file.path] : entriesInOrder(node.children)));

describe('entry tree', () => {
  const cases: Array<[string, ContentFile[], string]> = [
    ['no entries', [], ''],
    ['a flat collection', files('docs/a.md', 'docs/b.mdx'), 'a.md, b.mdx'],
    [
      'locale folders as deep as the files',
      files(
        'docs/en/getting-started.mdx',
        'docs/en/guides/advanced/caching.mdx',
        'docs/en/guides/deploy.mdx',
        'docs/fr/getting-started.mdx',
        'docs/fr/guides/deploy.mdx',
        'docs/index.mdx',
      ),
      'en(3)[getting-started.mdx, guides(2)[advanced(1)[caching.mdx], deploy.mdx]], ' +
        'fr(2)[getting-started.mdx, guides(1)[deploy.mdx]], index.mdx',
    ],
    // The core's byte order: "-" comes before "/", upper case before lower case.
    ['a folder where its first entry is', files('docs/a-b.md', 'docs/a/x.md', 'docs/a/y.md', 'docs/z.md'), 'a-b.md, a(2)[x.md, y.md], z.md'],
    ['upper case first', files('docs/Zeta/x.md', 'docs/alpha.md'), 'Zeta(1)[x.md], alpha.md'],
    ['folder paths, not folder names, tell folders apart', files('docs/a/guides/x.md', 'docs/b/guides/x.md'), 'a(1)[guides(1)[x.md]], b(1)[guides(1)[x.md]]'],
  ];
  it.each(cases)('%s', (_what, listing, expected) => {
    const tree = entryTree('docs', listing);
    expect(shape(tree)).toBe(expected);
    expect(entriesInOrder(tree)).toEqual(listing.map((file) => file.path));
  });

  it('puts an entry that comes back to an earlier folder into that folder', () => {
    const tree = entryTree('docs', files('docs/a/b/x.md', 'docs/c/y.md', 'docs/a/b/z.md', 'docs/a/w.md'));
    expect(shape(tree)).toBe('a(3)[b(2)[x.md, z.md], w.md], c(1)[y.md]');
  });

  it('cuts the tree of the whole listing down to the entries a query keeps', () => {
    const listing = files('docs/en/a.md', 'docs/en/guides/b.md', 'docs/en/guides/c.md', 'docs/fr/guides/b.md', 'docs/z.md');
    const whole = entryTree('docs', listing);
    const cases: Array<[string, string[], string]> = [
      ['all kept', listing.map((file) => file.path), shape(whole)],
      ['a folder loses some entries', ['docs/en/guides/b.md', 'docs/fr/guides/b.md'], 'en(1)[guides(1)[b.md]], fr(1)[guides(1)[b.md]]'],
      ['a folder left empty drops out', ['docs/en/a.md', 'docs/z.md'], 'en(1)[a.md], z.md'],
      ['nothing kept', [], ''],
    ];
    for (const [what, keep, expected] of cases) {
      const kept = new Set(listing.filter((file) => keep.includes(file.path)));
      const tree = keptTree(whole, kept);
      expect(shape(tree), what).toBe(expected);
      // The same as building the tree of the kept entries afresh.
      expect(tree, what).toEqual(entryTree('docs', listing.filter((file) => kept.has(file))));
    }
    expect(shape(whole)).toBe('en(3)[a.md, guides(2)[b.md, c.md]], fr(1)[guides(1)[b.md]], z.md');
  });

  it('names each folder by its path from the content root', () => {
    const [en] = entryTree('docs', files('docs/en/guides/deploy.mdx'));
    expect(en).toMatchObject({ kind: 'folder', path: 'docs/en', children: [{ kind: 'folder', path: 'docs/en/guides' }] });
  });

  it('keeps the listing order for thousands of entries in locale folders', () => {
    const listing: ContentFile[] = [];
    for (const locale of ['de', 'en', 'es', 'fr', 'ja', 'ko', 'pt-br', 'zh-cn']) {
      for (let section = 0; section < 20; section += 1) {
        for (let page = 0; page < 16; page += 1) {
          listing.push(...files(`docs/${locale}/section-${String(section).padStart(2, '0')}/page-${String(page).padStart(2, '0')}.mdx`));
        }
      }
    }
    const tree = entryTree('docs', listing);
    expect(tree).toHaveLength(8);
    expect(tree.every((node) => node.kind === 'folder' && node.count === 320)).toBe(true);
    expect(entriesInOrder(tree)).toEqual(listing.map((file) => file.path));
  });
});

describe('folders on an entry path', () => {
  const cases: Array<[string, string[]]> = [
    ['docs/index.mdx', []],
    ['docs/en/getting-started.mdx', ['docs/en']],
    ['docs/en/guides/advanced/caching.mdx', ['docs/en', 'docs/en/guides', 'docs/en/guides/advanced']],
    ['notes', []],
  ];
  it.each(cases)('%s', (path, expected) => {
    expect(foldersOnPath(path)).toEqual(expected);
  });
});

describe('open folders', () => {
  const cases: Array<[string, Record<string, boolean>, string, boolean]> = [
    ['open without a mark', {}, '', true],
    ['opened again', { 'docs/en': true }, '', true],
    ['closed', { 'docs/en': false }, '', false],
    ['closed, shown open while a query is typed', { 'docs/en': false }, 'deploy', true],
    ['a blank query is no query', { 'docs/en': false }, '   ', false],
  ];
  it.each(cases)('%s', (_what, marks, query, expected) => {
    expect(folderOpenTest(marks, query)('docs/en')).toBe(expected);
  });

  it('a jump opens the collection and the closed folders on the path, and nothing else', () => {
    expect(withCollectionOpen({ blog: true, docs: false }, 'docs/en/guides/deploy.mdx')).toEqual({ blog: true, docs: true });
    const folders = { 'docs/en': false, 'docs/en/guides': false, 'docs/fr': false };
    expect(withFoldersOpen(folders, 'docs/en/guides/deploy.mdx')).toEqual({
      'docs/en': true,
      'docs/en/guides': true,
      'docs/fr': false,
    });
  });

  it('changes nothing when the path is open already', () => {
    const cols = { docs: true };
    const folders = { 'docs/fr': false };
    expect(withCollectionOpen(cols, 'docs/en/deploy.mdx')).toBe(cols);
    expect(withCollectionOpen(cols, 'index.mdx')).toBe(cols);
    expect(withFoldersOpen(folders, 'docs/en/guides/deploy.mdx')).toBe(folders);
    expect(withFoldersOpen(folders, 'docs/index.mdx')).toBe(folders);
  });
});
