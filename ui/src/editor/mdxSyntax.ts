// Blocks that are not prose, added to the body's Markdown parse: in MDX entries the top-level
// `import`/`export` statements (parsed as JavaScript inside) and lines of JSX tags; in both kinds
// of entry the `:::name` ... `:::` fences of directives. The scanners below are plain functions
// of the text; the parser extensions only turn what they find into syntax nodes.
import { LanguageDescription, ParseContext } from '@codemirror/language';
import { languages } from '@codemirror/language-data';
import { parseMixed } from '@lezer/common';
import { tags as t } from '@lezer/highlight';
import type { BlockContext, Element, Line, MarkdownConfig } from '@lezer/markdown';

export type BodyDialect = 'md' | 'mdx';

export function dialectOf(path: string | null): BodyDialect {
  return path?.toLowerCase().endsWith('.mdx') ? 'mdx' : 'md';
}

/** Syntax nodes of these blocks; each covers whole lines. */
export const MDX_ESM = 'MdxEsm';
export const JSX_BLOCK = 'JsxBlock';
export const DIRECTIVE_FENCE = 'DirectiveFence';

export type Part = { kind: string; from: number; to: number };

// An ESM statement starts a line with its keyword; it runs to the next blank line, as in MDX.
export function isEsmStart(text: string): boolean {
  return /^(?:import|export)(?=[\s{*"']|$)/u.test(text);
}

const FENCE = /^(:{3,})[ \t]*(?:([A-Za-z][\w-]*)(\[[^\]\n]*\])?(\{[^}\n]*\})?)?[ \t]*$/u;

/**
 * A directive's opening fence (`:::note`, `:::tip[Title]{.wide}`) or closing one (`:::`), with
 * its parts by offset in `text`, or null.
 */
export function directiveFence(text: string): Part[] | null {
  const match = FENCE.exec(text);
  if (!match) return null;
  const [, colons = '', name, label, attributes] = match;
  const parts: Part[] = [{ kind: 'DirectiveMark', from: 0, to: colons.length }];
  if (name === undefined) return parts;
  let at = text.indexOf(name, colons.length);
  for (const [kind, piece] of [
    ['DirectiveName', name],
    ['DirectiveLabel', label],
    ['DirectiveAttributes', attributes],
  ] as const) {
    if (piece === undefined) continue;
    parts.push({ kind, from: at, to: at + piece.length });
    at += piece.length;
  }
  return parts;
}

export type JsxScan = { state: 'complete'; parts: Part[] } | { state: 'open' } | { state: 'none' };

const NAME_START = /[A-Za-z_$]/u;
const NAME_CHAR = /[\w$.:-]/u;

/**
 * Whether `text` (from a block's first non-blank character, lines joined by "\n") is made of
 * JSX tags alone: "complete" with their parts, "open" when a tag is still unfinished at the end,
 * "none" when it is something else (prose that starts with a tag, a stray "<").
 */
export function scanJsxFlow(text: string): JsxScan {
  const parts: Part[] = [];
  let pos = 0;
  const none: JsxScan = { state: 'none' };
  const open: JsxScan = { state: 'open' };
  const isSpace = (ch: string | undefined) => ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r';
  const skipSpace = () => {
    while (isSpace(text[pos])) pos++;
  };
  const name = (kind: string): boolean => {
    const start = pos;
    if (!NAME_START.test(text[pos] ?? '')) return false;
    while (NAME_CHAR.test(text[pos] ?? '')) pos++;
    parts.push({ kind, from: start, to: pos });
    return true;
  };
  // A quoted value or a braced expression (with strings and nested braces inside): the end, or
  // -1 when the text ends first.
  const skipQuoted = (from: number): number => {
    const quote = text[from];
    const end = text.indexOf(quote ?? '', from + 1);
    return end < 0 ? -1 : end + 1;
  };
  const skipBraced = (from: number): number => {
    let depth = 0;
    for (let i = from; i < text.length; i++) {
      const ch = text[i];
      if (ch === '"' || ch === "'" || ch === '`') {
        const end = skipQuoted(i);
        if (end < 0) return -1;
        i = end - 1;
      } else if (ch === '{') {
        depth++;
      } else if (ch === '}') {
        depth--;
        if (depth === 0) return i + 1;
      }
    }
    return -1;
  };

  skipSpace();
  if (pos === text.length) return none;
  while (pos < text.length) {
    if (text[pos] !== '<') return none;
    const tagStart = pos;
    pos++;
    if (text[pos] === '/') pos++;
    parts.push({ kind: 'JsxTagMark', from: tagStart, to: pos });
    // Fragments (`<>`, `</>`) have no name.
    if (text[pos] !== '>') {
      if (pos === text.length) return open;
      if (!name('JsxTagName')) return none;
    }
    for (;;) {
      skipSpace();
      if (pos === text.length) return open;
      const ch = text[pos];
      if (ch === '>' || (ch === '/' && text[pos + 1] === '>')) {
        const end = ch === '>' ? pos + 1 : pos + 2;
        parts.push({ kind: 'JsxTagMark', from: pos, to: end });
        pos = end;
        break;
      }
      if (ch === '/') return pos + 1 === text.length ? open : none;
      if (ch === '{') {
        const end = skipBraced(pos);
        if (end < 0) return open;
        parts.push({ kind: 'JsxExpression', from: pos, to: end });
        pos = end;
        continue;
      }
      if (!name('JsxAttributeName')) return none;
      skipSpace();
      if (text[pos] !== '=') continue;
      pos++;
      skipSpace();
      const value = text[pos];
      if (value === undefined) return open;
      const end = value === '"' || value === "'" ? skipQuoted(pos) : value === '{' ? skipBraced(pos) : -2;
      if (end === -2) return none;
      if (end < 0) return open;
      parts.push({ kind: value === '{' ? 'JsxExpression' : 'JsxAttributeValue', from: pos, to: end });
      pos = end;
    }
    skipSpace();
  }
  return { state: 'complete', parts };
}

// Lines of JSX tags: the first tag may span lines, and the whole tag lines after it join the
// block. A tag that never finishes before a blank line is left as the paragraph it would be.
function parseJsxBlock(cx: BlockContext, line: Line): boolean {
  if (line.next !== 60 /* '<' */) return false;
  const start = cx.lineStart + line.pos;
  let text = line.text.slice(line.pos);
  let scan = scanJsxFlow(text);
  if (scan.state === 'none' || (scan.state === 'open' && cx.peekLine().trim() === '')) return false;
  // Inside a list or quote a block is one whole tag line: where such a container ends is the
  // parser's own business. At the top level the joined lines are the document's text.
  const topLevel = cx.parentType().name === 'Document';
  if (!topLevel && scan.state !== 'complete') return false;
  while (cx.nextLine() && topLevel && line.text.trim() !== '' && scan.state !== 'none') {
    if (scan.state === 'complete' && (line.next !== 60 || scanJsxFlow(line.text.slice(line.pos)).state !== 'complete')) break;
    text = `${text}\n${line.text}`;
    scan = scanJsxFlow(text);
  }
  const end = start + text.length;
  if (scan.state !== 'complete') {
    cx.addElement(cx.elt('Paragraph', start, end, cx.parser.parseInline(text, start)));
    return true;
  }
  cx.addElement(cx.elt(JSX_BLOCK, start, end, scan.parts.map((p) => cx.elt(p.kind, start + p.from, start + p.to))));
  return true;
}

function fenceAt(line: Line): Part[] | null {
  return line.next === 58 /* ':' */ ? directiveFence(line.text.slice(line.pos)) : null;
}

/** `:::name` ... `:::` lines, each a block of its own; what lies between stays Markdown. */
export const directives: MarkdownConfig = {
  defineNodes: [
    { name: DIRECTIVE_FENCE, block: true },
    { name: 'DirectiveMark', style: t.processingInstruction },
    { name: 'DirectiveName', style: t.keyword },
    { name: 'DirectiveLabel', style: t.string },
    { name: 'DirectiveAttributes', style: t.attributeValue },
  ],
  parseBlock: [
    {
      name: DIRECTIVE_FENCE,
      before: 'FencedCode',
      parse(cx, line) {
        const parts = fenceAt(line);
        if (!parts) return false;
        const from = cx.lineStart + line.pos;
        const children: Element[] = parts.map((p) => cx.elt(p.kind, from + p.from, from + p.to));
        cx.addElement(cx.elt(DIRECTIVE_FENCE, from, cx.lineStart + line.text.length, children));
        cx.nextLine();
        return true;
      },
      // A closing fence right after the directive's text ends that paragraph.
      endLeaf: (_cx, line) => fenceAt(line) !== null,
    },
  ],
};

const javascript = LanguageDescription.matchLanguageName(languages, 'jsx');

/** MDX's own blocks: ESM statements and JSX tag lines. Markdown's HTML and indented code blocks
 * do not exist in MDX, so they go. */
export const mdxBlocks: MarkdownConfig = {
  defineNodes: [
    { name: MDX_ESM, block: true },
    { name: JSX_BLOCK, block: true },
    { name: 'JsxTagMark', style: t.angleBracket },
    { name: 'JsxTagName', style: t.tagName },
    { name: 'JsxAttributeName', style: t.attributeName },
    { name: 'JsxAttributeValue', style: t.string },
    { name: 'JsxExpression', style: t.special(t.string) },
  ],
  remove: ['HTMLBlock', 'IndentedCode'],
  parseBlock: [
    {
      name: MDX_ESM,
      before: 'FencedCode',
      parse(cx, line) {
        if (line.indent !== 0 || cx.parentType().name !== 'Document' || !isEsmStart(line.text)) return false;
        const from = cx.lineStart;
        while (cx.nextLine() && line.text.trim() !== '');
        cx.addElement(cx.elt(MDX_ESM, from, cx.prevLineEnd()));
        return true;
      },
    },
    {
      name: JSX_BLOCK,
      parse: parseJsxBlock,
      // A whole tag line (a closing tag after the component's text) ends a paragraph.
      endLeaf: (_cx, line) => line.next === 60 /* '<' */ && scanJsxFlow(line.text.slice(line.pos)).state === 'complete',
    },
  ],
  // Statements in JavaScript, loaded on first use like the languages of fenced code.
  wrap: parseMixed((node) => {
    if (node.type.name !== MDX_ESM || !javascript) return null;
    const parser = javascript.support?.language.parser ?? ParseContext.getSkippingParser(javascript.load());
    // As an overlay, so the block keeps its own node around the JavaScript.
    return { parser, overlay: [{ from: node.from, to: node.to }] };
  }),
};
