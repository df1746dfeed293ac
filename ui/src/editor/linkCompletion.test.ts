import { describe, expect, it } from 'vitest';
import { linkOptions, linkQuery } from './linkCompletion';

describe('linkQuery', () => {
  it.each([
    ['just after "]("', 'See [docs](', 11],
    ['with a typed query', 'See [docs](/blog/he', 11],
    ['just after "[["', 'See [[', 6],
    ['wiki query', 'See [[hel', 6],
    ['a query may hold spaces', '[[my post', 2],
    ['the nearer opener wins', '[a](b [[c', 8],
    ['a later link on the same line', '[a](b) and [c](d', 15],
  ])('%s', (_name, text, from) => {
    expect(linkQuery(text)).toEqual({ from });
  });

  it.each([
    ['plain text', 'Just words'],
    ['a closed link', 'See [docs](/a)'],
    ['a closed wiki link', 'See [[a]]'],
    ['a closed wiki link with text after', 'See [[a]] and'],
    ['brackets alone', 'See [docs]'],
    ['one bracket', 'See [x'],
    ['a parenthesis without the bracket', 'call('],
  ])('nothing for %s', (_name, text) => {
    expect(linkQuery(text)).toBeNull();
  });
});

describe('linkOptions', () => {
  const collections = [
    {
      name: 'docs',
      files: [
        { path: 'docs/intro.mdx', name: 'intro.mdx' },
        { path: 'docs/Guide.MD', name: 'Guide.MD' },
      ],
    },
    {
      name: 'blog',
      files: [
        { path: 'blog/hello.md', name: 'hello.md' },
        { path: 'blog/2024/trip.md', name: 'trip.md' },
      ],
    },
    { name: 'notes', files: [] },
  ];

  it('offers every entry sorted by path, linking by collection and name', () => {
    expect(linkOptions(collections, null)).toEqual([
      { label: 'trip.md', detail: 'blog/2024/trip.md', apply: '/blog/trip' },
      { label: 'hello.md', detail: 'blog/hello.md', apply: '/blog/hello' },
      { label: 'Guide.MD', detail: 'docs/Guide.MD', apply: '/docs/Guide' },
      { label: 'intro.mdx', detail: 'docs/intro.mdx', apply: '/docs/intro' },
    ]);
  });

  it('leaves out the open entry', () => {
    const paths = linkOptions(collections, 'blog/hello.md').map((option) => option.detail);
    expect(paths).toEqual(['blog/2024/trip.md', 'docs/Guide.MD', 'docs/intro.mdx']);
  });

  it('keeps other dots in the name', () => {
    const [option] = linkOptions([{ name: 'blog', files: [{ path: 'blog/v1.2.md', name: 'v1.2.md' }] }], null);
    expect(option?.apply).toBe('/blog/v1.2');
  });
});
