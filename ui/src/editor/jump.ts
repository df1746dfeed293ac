// Placing the cursor for a search hit once its entry opens. Hits count file lines and UTF-8
// bytes; the editor shows only the body and counts UTF-16 code units.

// The file line of the body's first line. The core hands over the frontmatter as the lines
// between the fences joined by "\n", so text.split('\n').length is its line count; the two fences
// add two lines. Empty text means the file had no frontmatter (and nothing was dropped), so the
// body starts the file.
export function bodyStartLine(frontmatterText: string, droppedBlankLines: number): number {
  const frontmatterLines = frontmatterText === '' ? 0 : frontmatterText.split('\n').length + 2;
  return frontmatterLines + 1 + droppedBlankLines;
}

function utf8Length(codePoint: number): number {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < 0x10000) return 3;
  return 4;
}

// The offset in `lineText` of the 1-based UTF-8 byte column `col`. A column that falls inside
// a character stops before it; one past the end gives the line's length.
export function utf8ColumnToOffset(lineText: string, col: number): number {
  let bytes = col - 1;
  let offset = 0;
  while (offset < lineText.length) {
    // A lone surrogate is written as U+FFFD, three bytes, like any other BMP code point.
    const codePoint = lineText.codePointAt(offset) ?? 0;
    const size = utf8Length(codePoint);
    if (size > bytes) break;
    bytes -= size;
    offset += codePoint > 0xffff ? 2 : 1;
  }
  return offset;
}

export type JumpTarget = { line: number; ch: number };

// Where the cursor goes for `hit` (1-based file line and byte column): a 1-based line of the
// body and a 0-based offset within it, both clamped to the body. Null for a hit inside the
// frontmatter, which only opens the entry.
export function jumpTarget(
  hit: { line: number; col: number },
  frontmatterText: string,
  droppedBlankLines: number,
  bodyText: string,
): JumpTarget | null {
  const start = bodyStartLine(frontmatterText, droppedBlankLines);
  if (hit.line < start) return null;
  // The same line breaks the editor recognises.
  const lines = bodyText.split(/\r\n?|\n/);
  const line = Math.min(hit.line - start + 1, lines.length);
  const ch = utf8ColumnToOffset(lines[line - 1] ?? '', hit.col);
  return { line, ch };
}
