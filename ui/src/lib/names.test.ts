import { describe, expect, it } from 'vitest';
import { newEntryExtension, normalizeCollectionName, slugify } from './names';

describe('slugify', () => {
  const cases: Array<[string, string]> = [
    ['Über Café', 'uber-cafe'],
    ['  Hello,   World!  ', 'hello-world'],
    ['--already-slugged--', 'already-slugged'],
    ['Crème brûlée 2', 'creme-brulee-2'],
    ['日本語', 'tag'],
    ['', 'tag'],
    ['   ', 'tag'],
    ['a_b', 'a-b'],
  ];
  it.each(cases)('%j becomes %j', (input, slug) => expect(slugify(input)).toBe(slug));
});

describe('normalizeCollectionName', () => {
  const cases: Array<[string, string]> = [
    ['  My Blog  ', 'my-blog'],
    ['Release   Notes', 'release-notes'],
    ['_drafts_', 'drafts'],
    ['a/b\\c.d', 'abcd'],
    ['snake_case-ok', 'snake_case-ok'],
    ['Ünïcode', 'ncode'],
    ['--', ''],
  ];
  it.each(cases)('%j becomes %j', (input, name) => expect(normalizeCollectionName(input)).toBe(name));
});

describe('newEntryExtension', () => {
  const cases: Array<[string, string[], string]> = [
    ['empty collection', [], '.md'],
    ['a tie keeps Markdown', ['b/a.mdx', 'b/b.mdx', 'b/c.md', 'b/d.md'], '.md'],
    ['more MDX', ['b/a.mdx', 'b/b.MDX', 'b/c.mdx', 'b/d.md', 'b/e.md'], '.mdx'],
    ['case does not matter', ['b/A.MD', 'b/b.Mdx'], '.md'],
  ];
  it.each(cases)('%s', (_name, paths, extension) => expect(newEntryExtension(paths)).toBe(extension));
});
