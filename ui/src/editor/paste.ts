// Smart paste of code: deciding whether pasted text is code, which language it is, and the text
// that goes in when it gets wrapped in a fence.

function normaliseLineEnds(text: string): string {
  return text.replace(/\r\n?/g, '\n');
}

// White space that stays within a line.
const WS = '[^\\S\\n]';

const SIGNALS: readonly RegExp[] = [
  new RegExp(`^${WS}{2,}\\S`, 'm'), // indented line
  new RegExp(`[{};]${WS}*$`, 'm'), // line ending in a brace or semicolon
  /=>|<\/?[A-Za-z][^\s>]*>/, // arrow, or a tag without attributes
  /\b(?:const|let|var|function|import|export|def|class|return|fn|pub)\b/,
];

// How many of the four kinds of code signal the text shows (0 to 4).
export function codeSignalCount(text: string): number {
  const normalised = normaliseLineEnds(text);
  return SIGNALS.filter((signal) => signal.test(normalised)).length;
}

// Blank lines around the text do not make a one-liner into a snippet worth fencing.
export function shouldFence(text: string): boolean {
  const lines = normaliseLineEnds(text).trim().split('\n').length;
  return lines >= 2 && codeSignalCount(text) >= 2;
}

// First match wins, so the order matters: JSON before anything that looks at braces, shell
// commands before the arrow functions they may quote, TSX before plain HTML and JS.
const LANGUAGES: ReadonlyArray<[string, (text: string) => boolean]> = [
  ['json', (t) => /^[{[]/.test(t) && /"(?:[^"\\\n]|\\.)*"[ \t]*:/.test(t)],
  ['bash', (t) => /^(?:\$ |npm |npx |yarn |pnpm |git |cd |brew |curl |mkdir )/m.test(t)],
  [
    'tsx',
    (t) =>
      t.includes('className=') ||
      t.includes('=>') ||
      /^.*\bimport\b.*\bfrom\b/m.test(t) ||
      /\binterface\b/.test(t) ||
      /\btype[ \t]+[A-Za-z_$][\w$]*[ \t]*=(?!=)/.test(t) ||
      /<[A-Z]/.test(t),
  ],
  ['html', (t) => /<\/?(?:div|p|span|html|body|a|ul|li|section)(?=[\s/>])|<!doctype/i.test(t)],
  [
    'css',
    (t) => !/[<>]/.test(t) && /^[.#@:a-z][^\n{]*\{[^}]*?[\w-]+[ \t]*:[^;{}]+;/m.test(t),
  ],
  [
    'python',
    (t) =>
      /\bdef[ \t]+[A-Za-z_]\w*[ \t]*\(/.test(t) ||
      new RegExp(`^${WS}*import${WS}+[A-Za-z_][\\w.]*${WS}*$`, 'm').test(t) ||
      /\bself\b/.test(t),
  ],
  ['js', (t) => /\b(?:const|let|var|function)\b/.test(t) || t.includes('=>')],
];

// The fence info string for the text, or '' when nothing fits.
export function detectLanguage(text: string): string {
  const trimmed = normaliseLineEnds(text).trim();
  for (const [name, matches] of LANGUAGES) if (matches(trimmed)) return name;
  return '';
}

// Removes the indentation the lines share. A first line without indentation is left out of the
// measure: copying from the middle of a line usually drops its leading white space only.
export function dedent(text: string): string {
  const lines = normaliseLineEnds(text).split('\n');
  const skipFirst = lines.length > 0 && /^\S/.test(lines[0] ?? '');
  const isBlank = (line: string) => line.trim() === '';
  const indentOf = (line: string) => new RegExp(`^${WS}*`).exec(line)?.[0].length ?? 0;

  let width = Infinity;
  lines.forEach((line, i) => {
    if ((i === 0 && skipFirst) || isBlank(line)) return;
    width = Math.min(width, indentOf(line));
  });
  if (width === Infinity || width === 0) return lines.join('\n');

  return lines
    .map((line, i) => {
      if (i === 0 && skipFirst) return line;
      return isBlank(line) ? '' : line.slice(width);
    })
    .join('\n');
}

// The text that replaces the selection when a pasted snippet is fenced: kept apart from prose
// before it on the line by a blank line, and from prose after it the same way.
export function fencedPasteText(text: string, beforeCursorOnLine: string, afterSelectionOnLine: string): string {
  const lead = beforeCursorOnLine.trim() === '' ? '' : '\n\n';
  const code = dedent(text).replace(/\n+$/, '');
  const tail = afterSelectionOnLine.trim() === '' ? '\n' : '\n\n';
  return `${lead}\`\`\`${detectLanguage(text)}\n${code}\n\`\`\`${tail}`;
}
