import { describe, expect, it } from 'vitest';
import {
  appMenuPlacement,
  collectionTitle,
  entryTooltip,
  fileMenuPlacement,
  filterByQuery,
  openedByQuery,
  visibleCollections,
  type ContentCollection,
  type EntryStatus,
} from './sidebar';
import { humanizeFieldName } from './labels';

const listing: ContentCollection[] = [
  { name: 'blog', files: [{ path: 'blog/hello.md', name: 'hello.md' }, { path: 'blog/2024/trip.md', name: 'trip.md' }] },
  { name: 'docs', files: [{ path: 'docs/intro.mdx', name: 'intro.mdx' }, { path: 'docs/blogging.md', name: 'blogging.md' }] },
  { name: 'notes', files: [] },
];

const names = (collections: ContentCollection[]) =>
  collections.map((c) => `${c.name}:${c.files.map((f) => f.name).join(',')}`);

describe('query filter', () => {
  const cases: Array<[string, string[]]> = [
    ['', ['blog:hello.md,trip.md', 'docs:intro.mdx,blogging.md', 'notes:']],
    ['   ', ['blog:hello.md,trip.md', 'docs:intro.mdx,blogging.md', 'notes:']],
    ['BLOG', ['blog:hello.md,trip.md', 'docs:blogging.md']],
    ['2024', ['blog:trip.md']],
    [' Intro ', ['docs:intro.mdx']],
    ['nothing', []],
  ];
  it.each(cases)('%j', (query, expected) => {
    expect(names(filterByQuery(listing, query))).toEqual(expected);
  });

  it('answers a question asked again with the same arrays, and another listing afresh', () => {
    const first = filterByQuery(listing, 'blog');
    for (const other of ['a', 'b', 'c']) filterByQuery(listing, other);
    expect(filterByQuery(listing, ' BLOG ')).toBe(first);
    const relisted = listing.map((collection) => ({ ...collection, files: collection.files.slice(0, 1) }));
    expect(names(filterByQuery(relisted, 'blog'))).toEqual(['blog:hello.md']);
    // Past the answers kept, it is worked out again, the same.
    for (const other of ['d', 'e', 'f', 'g', 'h']) filterByQuery(listing, other);
    expect(filterByQuery(listing, 'blog')).not.toBe(first);
    expect(names(filterByQuery(listing, 'blog'))).toEqual(names(first));
  });

  it('keeps what a collection says of itself besides its entries', () => {
    const configured: ContentCollection[] = [
      { name: 'posts', folder: 'content/posts', pattern: '**/*.md', files: [{ path: 'posts/a.md', name: 'a.md' }, { path: 'posts/b.md', name: 'b.md' }] },
    ];
    expect(filterByQuery(configured, 'a.md')).toEqual([{ ...configured[0], files: [configured[0]!.files[0]] }]);
  });

  it('opens the collections a query leaves and keeps them open after it is cleared', () => {
    const opened = openedByQuery({ docs: false, other: true }, listing, 'blog');
    expect(opened).toEqual({ docs: true, other: true, blog: true });
    expect(openedByQuery(opened, listing, '')).toBe(opened);
  });
});

describe('draft filter', () => {
  const statuses = new Map<string, EntryStatus>([
    ['blog/hello.md', { isDraft: true, missingFields: [] }],
    ['docs/intro.mdx', { isDraft: false, missingFields: ['title'] }],
  ]);
  const cases: Array<['all' | 'drafts' | 'published', string, ReadonlyMap<string, EntryStatus>, string[]]> = [
    ['drafts', '', statuses, ['blog:hello.md']],
    ['published', '', statuses, ['blog:trip.md', 'docs:intro.mdx,blogging.md']],
    ['drafts', 'docs', statuses, []],
    ['drafts', '', new Map(), []],
    ['published', '', new Map(), ['blog:hello.md,trip.md', 'docs:intro.mdx,blogging.md']],
  ];
  it.each(cases)('%s with query %j', (filter, query, cache, expected) => {
    expect(names(visibleCollections(listing, query, filter, cache))).toEqual(expected);
  });
});

describe('menu placement', () => {
  const cases: Array<[string, { top: number; right: number; bottom: number }, object]> = [
    ['near the top opens below', { top: 100, right: 300, bottom: 124 }, { left: 140, top: 128 }],
    ['lower down opens above', { top: 500, right: 300, bottom: 524 }, { left: 140, bottom: 304 }],
    ['never closer than 8 px to the left', { top: 500, right: 100, bottom: 524 }, { left: 8, bottom: 304 }],
    ['never past the right edge', { top: 10, right: 1000, bottom: 30 }, { left: 632, top: 34 }],
  ];
  it.each(cases)('file menu: %s', (_name, button, expected) => {
    expect(fileMenuPlacement(button, 800, 800)).toEqual(expected);
  });

  it('app menu opens upwards from the footer and downwards from the header', () => {
    expect(appMenuPlacement({ top: 760, right: 220, bottom: 792 }, true, 1280, 800)).toEqual({ left: 8, bottom: 44 });
    expect(appMenuPlacement({ top: 12, right: 1270, bottom: 44 }, false, 1280, 800)).toEqual({ left: 1010, top: 48 });
  });
});

describe('labels and tooltips', () => {
  const labels: Array<[string, string]> = [
    ['publishDate', 'Publish Date'],
    ['hero_image', 'Hero Image'],
    ['og-image', 'Og Image'],
    ['SEO', 'SEO'],
    ['ABCdef', 'Ab Cdef'],
    ['url', 'URL'],
    ['constructor', 'Constructor'],
  ];
  it.each(labels)('%s reads %s', (name, label) => expect(humanizeFieldName(name)).toBe(label));

  it('puts the status under the path', () => {
    expect(entryTooltip('blog/a.md', undefined, humanizeFieldName)).toBe('blog/a.md');
    expect(entryTooltip('blog/a.md', { isDraft: false, missingFields: [] }, humanizeFieldName)).toBe('blog/a.md');
    expect(entryTooltip('blog/a.md', { isDraft: true, missingFields: ['pubDate', 'title'] }, humanizeFieldName)).toBe(
      'blog/a.md\nDraft · Missing: Pub Date, Title',
    );
  });

  it.each([
    ['blog', 'Blog'],
    ['release-notes', 'Release-Notes'],
    ['my posts', 'My Posts'],
  ])('collection %s shows as %s', (name, title) => expect(collectionTitle(name)).toBe(title));
});
