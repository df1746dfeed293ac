// The formatting toolbar's commands as plain text transforms. Each takes the document and the
// main selection and answers the changes (positions in the original document, ascending and
// non-overlapping) and the selection to set afterwards (positions in the new document), so the
// editor only has to dispatch them.

export type FormatInput = { doc: string; from: number; to: number };
export type TextChange = { from: number; to: number; insert: string };
export type FormatResult = { changes: TextChange[]; selection: { anchor: number; head: number } };

export function applyChanges(doc: string, changes: readonly TextChange[]): string {
  let out = '';
  let pos = 0;
  for (const change of changes) {
    out += doc.slice(pos, change.from) + change.insert;
    pos = change.to;
  }
  return out + doc.slice(pos);
}

export function wrapWith(input: FormatInput, marker: string): FormatResult {
  const { doc, from, to } = input;
  const selected = doc.slice(from, to);
  const start = from + marker.length;
  return {
    changes: [{ from, to, insert: marker + selected + marker }],
    selection: { anchor: start, head: start + selected.length },
  };
}

export function insertLink(input: FormatInput): FormatResult {
  const { doc, from, to } = input;
  const label = from === to ? 'text' : doc.slice(from, to);
  const url = 'https://';
  const urlStart = from + label.length + 3; // "[" + label + "]("
  return {
    changes: [{ from, to, insert: `[${label}](${url})` }],
    selection: { anchor: urlStart, head: urlStart + url.length },
  };
}

export function insertCodeBlock(input: FormatInput): FormatResult {
  const { doc, from, to } = input;
  if (from === to) {
    // Cursor on the empty line between the fences.
    const cursor = from + 4;
    return { changes: [{ from, to, insert: '```\n\n```\n' }], selection: { anchor: cursor, head: cursor } };
  }
  const insert = '```\n' + doc.slice(from, to) + '\n```\n';
  const end = from + insert.length;
  return { changes: [{ from, to, insert }], selection: { anchor: end, head: end } };
}

// Line prefixes, tested on the start of a line. White space here never crosses the line end.
const HEADING = /^#{1,6}[ \t]+/;
const NUMBERED = /^\d+\.[ \t]+/;
const BULLET = /^[-*][ \t]+/;
const QUOTE = /^> ?/;

type Line = { start: number; text: string };

// Every line the main selection touches, including one whose start the selection only reaches.
function linesOf(input: FormatInput): Line[] {
  const { doc, from, to } = input;
  const lines: Line[] = [];
  let start = from === 0 ? 0 : doc.lastIndexOf('\n', from - 1) + 1;
  for (;;) {
    const nl = doc.indexOf('\n', start);
    const end = nl === -1 ? doc.length : nl;
    lines.push({ start, text: doc.slice(start, end) });
    if (nl === -1 || end >= to) break;
    start = nl + 1;
  }
  return lines;
}

function prefixLength(text: string, pattern: RegExp): number {
  return pattern.exec(text)?.[0].length ?? 0;
}

// Strips the patterns in order, each at most once, from what the previous one left.
function strippedLength(text: string, patterns: readonly RegExp[]): number {
  let cut = 0;
  for (const pattern of patterns) cut += prefixLength(text.slice(cut), pattern);
  return cut;
}

// Replaces each line's prefix of `cut(line)` characters by `prefix(line, index)` and carries the
// selection over: a position inside a replaced prefix lands after the new one.
function rewritePrefixes(
  input: FormatInput,
  cut: (text: string) => number,
  prefix: (index: number) => string,
): FormatResult {
  const rewrites: TextChange[] = linesOf(input).map((line, index) => ({
    from: line.start,
    to: line.start + cut(line.text),
    insert: prefix(index),
  }));
  // Unchanged prefixes are left out of the changes but still place the selection like the rest.
  const changes = rewrites.filter((r) => input.doc.slice(r.from, r.to) !== r.insert);
  const map = (pos: number): number => {
    let delta = 0;
    for (const change of rewrites) {
      if (pos < change.from) break;
      if (pos <= change.to) return change.from + delta + change.insert.length;
      delta += change.insert.length - (change.to - change.from);
    }
    return pos + delta;
  };
  return { changes, selection: { anchor: map(input.from), head: map(input.to) } };
}

export function setHeading(input: FormatInput, level: 1 | 2 | 3 | 4 | 5 | 6): FormatResult {
  const marks = '#'.repeat(level) + ' ';
  return rewritePrefixes(input, (text) => strippedLength(text, [HEADING, NUMBERED, BULLET, QUOTE]), () => marks);
}

function everyLine(input: FormatInput, pattern: RegExp): boolean {
  return linesOf(input).every((line) => pattern.test(line.text));
}

// A list line carries one list marker; switching kinds replaces whichever is there.
function listMarkerLength(text: string): number {
  return prefixLength(text, NUMBERED) || prefixLength(text, BULLET);
}

export function toggleBulletList(input: FormatInput): FormatResult {
  if (everyLine(input, BULLET)) return rewritePrefixes(input, (text) => prefixLength(text, BULLET), () => '');
  return rewritePrefixes(input, listMarkerLength, () => '- ');
}

export function toggleNumberedList(input: FormatInput): FormatResult {
  if (everyLine(input, NUMBERED)) return rewritePrefixes(input, (text) => prefixLength(text, NUMBERED), () => '');
  return rewritePrefixes(input, listMarkerLength, (index) => `${index + 1}. `);
}

export function toggleQuote(input: FormatInput): FormatResult {
  const cut = (text: string) => prefixLength(text, QUOTE);
  if (everyLine(input, QUOTE)) return rewritePrefixes(input, cut, () => '');
  return rewritePrefixes(input, cut, () => '> ');
}
