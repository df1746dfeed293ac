import { describe, expect, it } from 'vitest';
import { emptyEntryState, type EntryState } from '../editor/entryState';
import { withFieldRemoved, withFieldUpdated } from './formEdits';

const open = (path: string, data: EntryState['frontmatterData']): EntryState => ({
  ...emptyEntryState('form'),
  selectedPath: path,
  frontmatterData: data,
});

describe('form changes', () => {
  const data = { title: 'Hi', hero: { alt: 'old', src: 'a.png' }, tags: ['x', 'y'] };
  const cases: Array<[string, (entry: EntryState) => EntryState, EntryState['frontmatterData']]> = [
    [
      'sets a nested field from its current value',
      (entry) => withFieldUpdated(entry, 'blog/a.md', ['hero', 'alt'], (alt) => `${String(alt)}!`),
      { title: 'Hi', hero: { alt: 'old!', src: 'a.png' }, tags: ['x', 'y'] },
    ],
    [
      'sets a list item',
      (entry) => withFieldUpdated(entry, 'blog/a.md', ['tags', 1], () => 'z'),
      { title: 'Hi', hero: { alt: 'old', src: 'a.png' }, tags: ['x', 'z'] },
    ],
    [
      'removes a field',
      (entry) => withFieldRemoved(entry, 'blog/a.md', ['hero']),
      { title: 'Hi', tags: ['x', 'y'] },
    ],
  ];
  it.each(cases)('%s', (_name, change, expected) => {
    const entry = open('blog/a.md', data);
    expect(change(entry).frontmatterData).toEqual(expected);
    expect(entry.frontmatterData).toEqual(data);
  });

  it('leaves another entry as it is: a late answer for the one that was open changes nothing', () => {
    const other = open('blog/b.md', data);
    expect(withFieldUpdated(other, 'blog/a.md', ['title'], () => 'late')).toBe(other);
    expect(withFieldRemoved(other, 'blog/a.md', ['title'])).toBe(other);
  });
});
