import { describe, expect, it } from 'vitest';
import { snapshotCountText, snapshotExcerpt, splitSnapshot, type SnapshotParts } from './snapshot';

describe('splitSnapshot', () => {
  it.each<[string, string, SnapshotParts | null]>([
    ['a plain entry', '---\ntitle: A\n---\nHello\n', { frontmatter: 'title: A', body: 'Hello\n' }],
    ['several frontmatter lines', '---\ntitle: A\ntags:\n  - x\n---\nHi', { frontmatter: 'title: A\ntags:\n  - x', body: 'Hi' }],
    ['CRLF line ends', '---\r\ntitle: A\r\n---\r\n\r\nOne\r\nTwo\r\n', { frontmatter: 'title: A', body: 'One\nTwo\n' }],
    ['leading white space before the block', '\n\n  \t---\ntitle: A\n---\nHi', { frontmatter: 'title: A', body: 'Hi' }],
    ['blank lines before the body', '---\na: 1\n---\n\n  \n\t\nBody\n\nMore', { frontmatter: 'a: 1', body: 'Body\n\nMore' }],
    ['indentation of the first body line kept', '---\na: 1\n---\n\n    code\n', { frontmatter: 'a: 1', body: '    code\n' }],
    ['an empty block', '---\n---\nBody', { frontmatter: '', body: 'Body' }],
    ['closing fence ended by a newline, no body', '---\na: 1\n---\n', { frontmatter: 'a: 1', body: '' }],
    ['fences with surrounding spaces', '--- \na: 1\n  ---\nB', { frontmatter: 'a: 1', body: 'B' }],
    ['the first closing fence ends the block', '---\na: 1\n---\nB\n---\nC', { frontmatter: 'a: 1', body: 'B\n---\nC' }],
    ['no frontmatter', '# Title\n\nText\n', null],
    ['an empty text', '', null],
    ['an unclosed block', '---\ntitle: A\nHello\n', null],
    ['closing fence without a newline after it', '---\ntitle: A\n---', null],
    ['only an opening fence', '---', null],
    ['four dashes open no block', '----\na: 1\n---\nB', null],
    ['dashes followed by a word open no block', '--- yaml\na: 1\n---\nB', null],
    ['text before the opening fence', 'x\n---\na: 1\n---\nB', null],
  ])('%s', (_name, text, expected) => {
    expect(splitSnapshot(text)).toEqual(expected);
  });
});

describe('snapshotExcerpt', () => {
  it.each<[string, string, number, { shown: string; cut: boolean }]>([
    ['shorter than the limit', 'abc', 4, { shown: 'abc', cut: false }],
    ['exactly the limit', 'abcd', 4, { shown: 'abcd', cut: false }],
    ['longer than the limit', 'abcde', 4, { shown: 'abcd', cut: true }],
    ['characters beyond the basic plane count once', '😀😀😀', 2, { shown: '😀😀', cut: true }],
    ['an astral character at the limit stays whole', 'ab😀', 3, { shown: 'ab😀', cut: false }],
  ])('%s', (_name, text, limit, expected) => {
    expect(snapshotExcerpt(text, limit)).toEqual(expected);
  });

  it('shows 4000 characters by default', () => {
    const { shown, cut } = snapshotExcerpt('x'.repeat(4001));
    expect(shown).toHaveLength(4000);
    expect(cut).toBe(true);
  });
});

describe('snapshotCountText', () => {
  it.each<[number, string]>([
    [0, '0 snapshots'],
    [1, '1 snapshot'],
    [3, '3 snapshots'],
  ])('%i', (n, text) => {
    expect(snapshotCountText(n)).toBe(text);
  });
});
