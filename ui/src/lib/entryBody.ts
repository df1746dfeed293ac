// The body as the editor holds it: after a frontmatter block, the blank lines that separate it
// are dropped (the composed form puts exactly one back), and counted for line arithmetic.
export function trimBodyAfterFrontmatter(frontmatter: string, body: string): { body: string; droppedLines: number } {
  if (frontmatter === '') return { body, droppedLines: 0 };
  let rest = body;
  let dropped = 0;
  for (;;) {
    const match = /^[ \t]*(\r\n|\n)/.exec(rest);
    if (!match) break;
    rest = rest.slice(match[0].length);
    dropped += 1;
  }
  return { body: rest, droppedLines: dropped };
}
