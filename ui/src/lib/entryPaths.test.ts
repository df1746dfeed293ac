import { describe, expect, it } from 'vitest';
import {
  deleteCollectionText,
  duplicateFrontmatterData,
  duplicatePath,
  duplicatePreview,
  duplicateSlugSuggestion,
  newEntryPath,
  renamedPath,
} from './entryPaths';
import { trimBodyAfterFrontmatter } from './entryBody';

describe('new entry path', () => {
  const cases: Array<[string, string, string, string, string]> = [
    ['blog', 'Hello World', '', '.md', 'blog/hello-world.md'],
    ['blog', 'Über Café', '', '.md', 'blog/uber-cafe.md'],
    ['blog', '?!…', '', '.md', 'blog/tag.md'],
    ['blog', 'Anything', ' My Slug ', '.mdx', 'blog/my-slug.mdx'],
    ['docs/fr/guides', 'Déployer', '', '.mdx', 'docs/fr/guides/deployer.mdx'],
    ['docs/fr', 'Anything', '../../etc/x', '.md', 'docs/fr/etc-x.md'],
  ];
  it.each(cases)('%s: %j / %j', (folder, title, slug, extension, path) => {
    expect(newEntryPath(folder, title, slug, extension)).toBe(path);
  });
});

describe('duplicate', () => {
  it('creates the copy in the source folder, as the preview line says', () => {
    expect(duplicatePath('blog/2024/trip.MDX', 'Trip Copy')).toBe('blog/2024/trip-copy.mdx');
    expect(duplicatePreview('blog/2024/trip.MDX', 'Trip Copy')).toBe('blog/2024/trip-copy.mdx');
    expect(duplicatePreview('blog/hello.md', '  ')).toBe('blog/….md');
    expect(duplicateSlugSuggestion('hello.md')).toBe('hello-copy');
  });

  it('marks the copy as a dated draft copy', () => {
    const source = { title: ' Hello ', pubDate: '2020-01-01', draft: false, tags: ['a'], updated: 'x' };
    expect(duplicateFrontmatterData(source, '2026-12-15')).toEqual({
      title: 'Hello (copy)',
      pubDate: '2026-12-15',
      draft: true,
      tags: ['a'],
      updated: 'x',
    });
    expect(duplicateFrontmatterData({ title: '  ' }, '2026-12-15')).toEqual({ title: '  ' });
    expect(source.draft).toBe(false);
  });
});

describe('rename', () => {
  const cases: Array<[string, string, string | null]> = [
    ['blog/post.md', 'Hello World.MDX', 'blog/Hello World.MDX'],
    ['blog/post.md', 'draft', 'blog/draft.md'],
    ['blog/sub/post.mdx', ' next ', 'blog/sub/next.mdx'],
    ['blog/post.MD', 'x', 'blog/x.MD'],
    ['blog/post.md', '.md', null],
    ['blog/post.md', '   ', null],
  ];
  it.each(cases)('%s with %j', (source, typed, expected) => expect(renamedPath(source, typed)).toBe(expected));
});

it.each([
  [0, 'This removes the blog collection. You can restore from the Trash menu.'],
  [1, 'This removes the blog collection and moves 1 file to Trash. You can restore from the Trash menu.'],
  [3, 'This removes the blog collection and moves 3 files to Trash. You can restore from the Trash menu.'],
])('delete-collection text for %i entries', (count, text) => expect(deleteCollectionText('blog', count)).toBe(text));

describe('body after frontmatter', () => {
  const cases: Array<[string, string, string, number]> = [
    ['title: a', '\n\nText\n', 'Text\n', 2],
    ['title: a', ' \t\r\nText', 'Text', 1],
    ['title: a', 'Text\n\nMore', 'Text\n\nMore', 0],
    ['', '\n\nText', '\n\nText', 0],
  ];
  it.each(cases)('%j + %j', (frontmatter, body, kept, dropped) => {
    expect(trimBodyAfterFrontmatter(frontmatter, body)).toEqual({ body: kept, droppedLines: dropped });
  });
});
