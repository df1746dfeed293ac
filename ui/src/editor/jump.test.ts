import { describe, expect, it } from 'vitest';
import { bodyStartLine, jumpTarget, utf8ColumnToOffset } from './jump';

const utf8 = (text: string) => new TextEncoder().encode(text).length;

describe('utf8ColumnToOffset', () => {
  // The column a search reports for a match starting at `index`: its UTF-8 byte offset plus 1.
  it.each([
    ['ascii', 'find me', 5],
    ['start of the line', 'find me', 0],
    ['two-byte letters before', 'Über café: match', 11],
    ['three-byte dash before', 'a — b', 4],
    ['emoji (a surrogate pair) before', '🎉🎉 party', 5],
    ['mixed', 'Ü🎉€x', 4],
  ])('%s', (_name, line, index) => {
    expect(utf8ColumnToOffset(line, utf8(line.slice(0, index)) + 1)).toBe(index);
  });

  it.each([
    ['a column inside a character stops before it', 'Über', 2, 0],
    ['a column inside an emoji stops before it', 'a🎉b', 4, 1],
    ['past the end clamps to the length', 'Über', 99, 4],
    ['the column right after the last byte is the end', 'Über', 6, 4],
    ['a column below 1 is the start', 'abc', 0, 0],
    ['a lone surrogate counts as three bytes', '\ud800x', 4, 1],
  ])('%s', (_name, line, col, offset) => {
    expect(utf8ColumnToOffset(line, col)).toBe(offset);
  });
});

// A file as the core splits it: the frontmatter is the lines between the fences, and blank lines
// before the body are dropped and counted when the entry opens.
function entryFile(frontmatterLines: string[] | null, blankLines: number, bodyLines: string[]) {
  const frontmatterText = frontmatterLines ? frontmatterLines.join('\n') : '';
  const head = frontmatterLines ? ['---', ...frontmatterLines, '---'] : [];
  const dropped = frontmatterLines ? blankLines : 0;
  const fileLines = [...head, ...Array<string>(blankLines).fill(''), ...bodyLines];
  const body = frontmatterLines ? bodyLines.join('\n') : fileLines.join('\n');
  // What a search for `needle` reports: 1-based file line and UTF-8 byte column.
  const hitFor = (needle: string) => {
    const index = fileLines.findIndex((line) => line.includes(needle));
    const line = fileLines[index]!;
    return { line: index + 1, col: utf8(line.slice(0, line.indexOf(needle))) + 1 };
  };
  return { frontmatterText, dropped, body, hitFor };
}

const FIVE = ['title: A', 'date: 2024-01-01', 'draft: false', 'tags: []', 'author: me'];

describe('bodyStartLine', () => {
  it.each<[string, string, number, number]>([
    ['no frontmatter', '', 0, 1],
    ['one frontmatter line', 'title: A', 0, 4],
    ['five lines and a dropped blank line', FIVE.join('\n'), 1, 9],
    ['a blank last line inside the fences counts', 'title: A\n', 0, 5],
    ['several dropped lines', 'title: A', 3, 7],
  ])('%s', (_name, text, dropped, line) => {
    expect(bodyStartLine(text, dropped)).toBe(line);
  });
});

describe('jumpTarget', () => {
  it.each<[string, string[] | null, number, string[], string, { line: number; ch: number }]>([
    ['first body line after a 5-line frontmatter and a blank line', FIVE, 1, ['Hello there', 'x'], 'Hello', { line: 1, ch: 0 }],
    ['later body line and column', FIVE, 1, ['Intro', '', 'the target word'], 'target', { line: 3, ch: 4 }],
    ['no blank line after the frontmatter', ['title: A'], 0, ['one', 'two'], 'two', { line: 2, ch: 0 }],
    ['several blank lines dropped', ['title: A'], 3, ['one', 'two'], 'two', { line: 2, ch: 0 }],
    ['file without frontmatter', null, 0, ['# Hi', 'see here'], 'here', { line: 2, ch: 4 }],
    ['blank lines at the top of a file without frontmatter are body', null, 2, ['x', 'y'], 'y', { line: 4, ch: 0 }],
    ['accented letters before the match', FIVE, 1, ['Über café: match'], 'match', { line: 1, ch: 11 }],
    ['emoji before the match', FIVE, 1, ['🎉 launch 🎉 day'], 'day', { line: 1, ch: 13 }],
  ])('%s', (_name, frontmatter, blanks, bodyLines, needle, target) => {
    const file = entryFile(frontmatter, blanks, bodyLines);
    const hit = file.hitFor(needle);
    const result = jumpTarget(hit, file.frontmatterText, file.dropped, file.body);
    expect(result).toEqual(target);
    const line = file.body.split('\n')[target.line - 1]!;
    expect(line.slice(target.ch).startsWith(needle)).toBe(true);
  });

  it.each([
    ['a frontmatter line', { line: 3, col: 1 }],
    ['the closing fence', { line: 7, col: 1 }],
    ['the dropped blank line', { line: 8, col: 1 }],
  ])('a hit on %s only opens the entry', (_name, hit) => {
    const file = entryFile(FIVE, 1, ['Body']);
    expect(jumpTarget(hit, file.frontmatterText, file.dropped, file.body)).toBeNull();
  });

  it.each([
    ['a line past the body clamps to the last line', { line: 50, col: 1 }, { line: 2, ch: 0 }],
    ['a column past the line clamps to its end', { line: 4, col: 40 }, { line: 1, ch: 5 }],
    ['both', { line: 50, col: 40 }, { line: 2, ch: 3 }],
  ])('%s', (_name, hit, target) => {
    expect(jumpTarget(hit, 'title: A', 0, 'first\nend')).toEqual(target);
  });

  it('counts lines the way the editor does on a CRLF body', () => {
    expect(jumpTarget({ line: 2, col: 3 }, '', 0, 'one\r\ntwo\r\n')).toEqual({ line: 2, ch: 2 });
  });

  it('puts the cursor at the start of an empty body', () => {
    expect(jumpTarget({ line: 5, col: 1 }, 'title: A', 0, '')).toEqual({ line: 1, ch: 0 });
  });
});
