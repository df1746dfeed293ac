import { describe, expect, it } from 'vitest';
import type { ContentCollection } from '../lib/sidebar';
import { entryToRestore, withStoredMarks } from './viewSession';

const listing = [
  { name: 'blog', files: [{ path: 'blog/a.md' }, { path: 'blog/2024/b.md' }] },
  { name: 'docs', files: [] },
] as unknown as ContentCollection[];

describe('the entry a stored session opens again', () => {
  const cases: Array<[string, string | null, ReturnType<typeof entryToRestore>]> = [
    ['a listed entry, with its collection', 'blog/a.md', { path: 'blog/a.md', collection: 'blog' }],
    ['a listed entry in a folder', 'blog/2024/b.md', { path: 'blog/2024/b.md', collection: 'blog' }],
    ['an entry gone from the listing', 'blog/gone.md', null],
    ['nothing stored', null, null],
    ['an empty path', '', null],
  ];
  it.each(cases)('%s', (_name, stored, expected) => {
    expect(entryToRestore(stored, listing)).toEqual(expected);
  });

  it('opens no collection for a listed path outside any folder', () => {
    const flat = [{ name: 'pages', files: [{ path: 'index.md' }] }] as unknown as ContentCollection[];
    expect(entryToRestore('index.md', flat)).toEqual({ path: 'index.md', collection: null });
  });
});

describe('restoring the open marks', () => {
  it('keeps what the writer set while the session was read, over what was stored', () => {
    expect(withStoredMarks({ blog: false }, { blog: true, docs: true })).toEqual({ blog: false, docs: true });
  });

  it("opens the restored entry's collection over any mark", () => {
    expect(withStoredMarks({ blog: false }, { docs: false }, 'blog')).toEqual({ blog: true, docs: false });
  });
});
