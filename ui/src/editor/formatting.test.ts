import { describe, expect, it } from 'vitest';
import {
  applyChanges,
  insertCodeBlock,
  insertLink,
  setHeading,
  toggleBulletList,
  toggleNumberedList,
  toggleQuote,
  wrapWith,
  type FormatInput,
  type FormatResult,
} from './formatting';

// Documents are written with the selection marked: "|" for a cursor, «…» for a range.
function parse(marked: string): FormatInput {
  const cursor = marked.indexOf('|');
  if (cursor !== -1) return { doc: marked.replace('|', ''), from: cursor, to: cursor };
  const from = marked.indexOf('«');
  const to = marked.indexOf('»') - 1;
  return { doc: marked.replace('«', '').replace('»', ''), from, to };
}

function render(doc: string, { anchor, head }: FormatResult['selection']): string {
  if (anchor === head) return doc.slice(0, anchor) + '|' + doc.slice(anchor);
  const [from, to] = anchor < head ? [anchor, head] : [head, anchor];
  return doc.slice(0, from) + '«' + doc.slice(from, to) + '»' + doc.slice(to);
}

function run(command: (input: FormatInput) => FormatResult, marked: string): string {
  const input = parse(marked);
  const { changes, selection } = command(input);
  // The editor takes the changes as one transaction against the original document.
  changes.forEach((change, i) => {
    expect(change.from).toBeLessThanOrEqual(change.to);
    if (i > 0) expect(change.from).toBeGreaterThanOrEqual(changes[i - 1]!.to);
  });
  expect(changes.at(-1)?.to ?? 0).toBeLessThanOrEqual(input.doc.length);
  return render(applyChanges(input.doc, changes), selection);
}

describe('applyChanges', () => {
  it('applies changes given against the original document', () => {
    const changes = [
      { from: 0, to: 1, insert: 'AA' },
      { from: 2, to: 2, insert: '-' },
      { from: 3, to: 5, insert: '' },
    ];
    expect(applyChanges('abcdef', changes)).toBe('AAb-cf');
  });
});

describe('wrapWith', () => {
  it.each([
    ['**', 'a | b', 'a **|** b'],
    ['**', 'a «bold» b', 'a **«bold»** b'],
    ['*', '«x»', '*«x»*'],
    ['`', 'run «npm i» now', 'run `«npm i»` now'],
    ['**', 'one «line\ntwo» end', 'one **«line\ntwo»** end'],
  ])('%s around %j', (marker, before, after) => {
    expect(run((input) => wrapWith(input, marker), before)).toBe(after);
  });
});

describe('setHeading', () => {
  it.each<[string, 1 | 2 | 3, string, string]>([
    ['plain line', 2, 'Tit|le', '## Tit|le'],
    ['cursor at the line start lands after the marks', 1, '|Title', '# |Title'],
    ['sets the level instead of toggling', 2, '## Ti|tle', '## Ti|tle'],
    ['replaces another level', 1, '### Ti|tle', '# Ti|tle'],
    ['heading marks with several spaces', 3, '#   Ti|tle', '### Ti|tle'],
    ['a seventh "#" is not a heading mark', 1, '####### x|', '# ####### x|'],
    ['"#" without a space is text', 1, '#tag|', '# #tag|'],
    ['numbered item', 2, '12. It|em', '## It|em'],
    ['bullet item', 2, '* It|em', '## It|em'],
    ['quote with its space', 2, '> Quo|te', '## Quo|te'],
    ['quote without a space', 2, '>Quo|te', '## Quo|te'],
    ['heading inside a quote is left', 1, '> ## x|', '# ## x|'],
    ['prefixes go in order: heading, number, bullet, quote', 3, '# 1. - > x|', '### x|'],
    ['out of order only the matching ones go', 3, '> - x|', '### - x|'],
    ['cursor inside the old marks', 1, '#|## Title', '# |Title'],
    ['every touched line', 2, 'a«b\nc\nd»e\nf', '## a«b\n## c\n## d»e\nf'],
    ['a selection ending at a line start touches that line', 1, '«a\n»b', '# «a\n# »b'],
  ])('%s', (_name, level, before, after) => {
    expect(run((input) => setHeading(input, level), before)).toBe(after);
  });

  it('changes only the lines of the selection in a larger document', () => {
    expect(run((input) => setHeading(input, 1), 'intro\n\nTi|tle\n\nbody')).toBe('intro\n\n# Ti|tle\n\nbody');
  });
});

describe('toggleBulletList', () => {
  it.each([
    ['one line', 'ite|m', '- ite|m'],
    ['several lines', '«a\nb»', '- «a\n- b»'],
    ['all bullets: removed', '«- a\n* b»', '«a\nb»'],
    ['removal keeps a cursor in the text', '- it|em', 'it|em'],
    ['mixed: numbers become bullets, bullets stay', '«1. a\nb\n- c»', '- «a\n- b\n- c»'],
    ['a quote is not a list marker', '> q|', '- > q|'],
    ['"-" without a space is text', '-x|', '- -x|'],
    ['blank lines count as lines', '«a\n\nb»', '- «a\n- \n- b»'],
  ])('%s', (_name, before, after) => {
    expect(run(toggleBulletList, before)).toBe(after);
  });
});

describe('toggleNumberedList', () => {
  it.each([
    ['one line', 'ite|m', '1. ite|m'],
    ['numbers from the first line', '«a\nb\nc»', '1. «a\n2. b\n3. c»'],
    ['all numbered: removed', '«3. a\n10.\tb»', '«a\nb»'],
    ['bullets and old numbers are renumbered', '«- a\n7. b\nc»', '1. «a\n2. b\n3. c»'],
    ['"1.5" is not a number marker', '1.5 kg|', '1. 1.5 kg|'],
  ])('%s', (_name, before, after) => {
    expect(run(toggleNumberedList, before)).toBe(after);
  });
});

describe('toggleQuote', () => {
  it.each([
    ['one line', 'wor|ds', '> wor|ds'],
    ['all quoted, with or without a space: removed', '«> a\n>b»', '«a\nb»'],
    ['only the first ">" and one space go', '>>  de|ep', '>  de|ep'],
    ['partly quoted: every line quoted once', '«> a\nb\n>c»', '> «a\n> b\n> c»'],
    ['list marks stay inside the quote', '- it|em', '> - it|em'],
  ])('%s', (_name, before, after) => {
    expect(run(toggleQuote, before)).toBe(after);
  });
});

describe('insertLink', () => {
  it.each([
    ['selection becomes the link text', 'see «docs» here', 'see [docs](«https://») here'],
    ['empty selection uses a placeholder', 'see | here', 'see [text](«https://») here'],
  ])('%s', (_name, before, after) => {
    expect(run(insertLink, before)).toBe(after);
  });
});

describe('insertCodeBlock', () => {
  it.each([
    ['empty selection: cursor on the middle line', 'a\n|b', 'a\n```\n|\n```\nb'],
    ['selection is fenced, cursor after', 'x\n«let a;\nlet b;»\ny', 'x\n```\nlet a;\nlet b;\n```\n|\ny'],
  ])('%s', (_name, before, after) => {
    expect(run(insertCodeBlock, before)).toBe(after);
  });
});
