import { describe, expect, it } from 'vitest';
import {
  hitLabel,
  hitPaths,
  isSendableQuery,
  matchCountText,
  needsNewSearch,
  resultsText,
  shownHits,
  type SearchHit,
  type SearchRun,
} from './findRules';

const hit = (path: string, line = 1, col = 1): SearchHit => ({ path, line, col, preview: '' });

describe('hitPaths', () => {
  it.each<[string, SearchHit[], string[]]>([
    ['no hits', [], []],
    ['several hits in one file', [hit('a.md', 1), hit('a.md', 4)], ['a.md']],
    ['order of first appearance', [hit('b.md'), hit('a.md'), hit('b.md', 9), hit('c.md')], ['b.md', 'a.md', 'c.md']],
    ['paths differing only in case are different files', [hit('A.md'), hit('a.md')], ['A.md', 'a.md']],
  ])('%s', (_name, hits, paths) => {
    expect(hitPaths(hits)).toEqual(paths);
  });
});

describe('needsNewSearch', () => {
  const run: SearchRun = { query: 'cat', caseSensitive: false, wholeWord: false, useRegex: false };

  it.each<[string, SearchRun | null, SearchRun, boolean]>([
    ['no search has run', null, run, true],
    ['same query and options', run, { ...run }, false],
    ['query differs', run, { ...run, query: 'dog' }, true],
    ['query differs only by a trailing space', run, { ...run, query: 'cat ' }, true],
    ['case option differs', run, { ...run, caseSensitive: true }, true],
    ['whole-word option differs', run, { ...run, wholeWord: true }, true],
    ['regex option differs', run, { ...run, useRegex: true }, true],
  ])('%s', (_name, last, current, expected) => {
    expect(needsNewSearch(last, current)).toBe(expected);
  });
});

describe('texts', () => {
  it.each<[number, string, string]>([
    [0, '0 matches', 'No results yet. Run a search.'],
    [1, '1 match', '1 match'],
    [2, '2 matches', '2 matches'],
    [350, '350 matches', '350 matches'],
  ])('%i hits', (n, count, line) => {
    expect(matchCountText(n)).toBe(count);
    expect(resultsText(n)).toBe(line);
  });

  it('labels a hit with its path, line and column', () => {
    expect(hitLabel({ path: 'blog/post.md', line: 12, col: 3, preview: 'x' })).toBe('blog/post.md:12:3');
  });
});

describe('isSendableQuery', () => {
  it.each<[string, boolean]>([
    ['', false],
    ['   ', false],
    ['\t\n', false],
    [' cat ', true],
    ['.', true],
  ])('%j', (query, expected) => {
    expect(isSendableQuery(query)).toBe(expected);
  });
});

describe('shownHits', () => {
  it.each<[number, number]>([
    [0, 0],
    [199, 199],
    [200, 200],
    [350, 200],
  ])('%i hits show %i, from the start', (total, shown) => {
    const hits = Array.from({ length: total }, (_, i) => hit('a.md', i + 1));
    const result = shownHits(hits);
    expect(result).toHaveLength(shown);
    if (shown > 0) expect(result[0]).toBe(hits[0]);
  });
});
