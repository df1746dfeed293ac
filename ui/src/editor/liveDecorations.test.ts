// @vitest-environment jsdom
import { ensureSyntaxTree, LanguageDescription } from '@codemirror/language';
import { languages } from '@codemirror/language-data';
import { EditorSelection, EditorState, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { markdownHighlight } from './editorTheme';
import { bodyMarkdown, type LiveDecision, liveDecisions, liveDecorations } from './liveDecorations';
import type { BodyDialect } from './mdxSyntax';
import { CLICK_SETTLE_MS } from './pressHold';

// `|` marks a cursor (several make several selection ranges).
function stateOf(marked: string, dialect: BodyDialect = 'md') {
  const parts = marked.split('|');
  const doc = parts.join('');
  const cursors: number[] = [];
  let pos = 0;
  for (const part of parts.slice(0, -1)) {
    pos += part.length;
    cursors.push(pos);
  }
  const selection = EditorSelection.create((cursors.length ? cursors : [doc.length]).map((c) => EditorSelection.cursor(c)));
  const state = EditorState.create({
    doc,
    selection,
    extensions: [EditorState.allowMultipleSelections.of(true), bodyMarkdown(dialect)],
  });
  const tree = ensureSyntaxTree(state, state.doc.length, 5000);
  if (!tree) throw new Error('no parse');
  return { state, tree };
}

function decide(marked: string, dialect: BodyDialect = 'md') {
  const { state, tree } = stateOf(marked, dialect);
  return { state, decisions: liveDecisions(state, [{ from: 0, to: state.doc.length }], tree) };
}

// The text as the reader sees it: hidden spans dropped, bullets drawn.
function shown(marked: string, dialect: BodyDialect = 'md') {
  const { state, decisions } = decide(marked, dialect);
  let out = '';
  let pos = 0;
  for (const d of decisions) {
    if (d.kind === 'line') continue;
    out += state.sliceDoc(pos, d.from) + (d.kind === 'bullet' ? '•' : '');
    pos = d.to;
  }
  return out + state.sliceDoc(pos);
}

function lineClasses(
  marked: string,
  within?: (state: EditorState) => { from: number; to: number }[],
  dialect: BodyDialect = 'md',
) {
  const { state, tree } = stateOf(marked, dialect);
  const decisions = liveDecisions(state, within?.(state), tree);
  const byLine: Record<number, string[]> = {};
  for (const d of decisions) {
    if (d.kind !== 'line') continue;
    (byLine[state.doc.lineAt(d.from).number] ??= []).push(d.className);
  }
  return byLine;
}

const first = 'cm-live-codeblock cm-live-codeblock-first';
const middle = 'cm-live-codeblock';
const last = 'cm-live-codeblock cm-live-codeblock-last';
const only = 'cm-live-codeblock cm-live-codeblock-first cm-live-codeblock-last';

describe('inline marks', () => {
  it.each([
    ['bold away from the cursor', '**bold**\n|', 'bold\n'],
    ['bold with the cursor inside', '**bo|ld**', '**bold**'],
    ['cursor right after the closing mark still touches', '**bold**| x', '**bold** x'],
    ['cursor right before the opening mark still touches', 'x |**bold**', 'x **bold**'],
    ['cursor one character away', '**bold** |x', 'bold x'],
    ['italic', '*it* and _it_ |', 'it and it '],
    ['inline code', 'a `code` |', 'a code '],
    ['strikethrough', '~~gone~~ |', 'gone '],
    ['only the touched node shows its marks', '**a *b* c|**', '**a b c**'],
    ['a touched inner node shows the outer marks too', '**a *b|* c**', '**a *b* c**'],
    ['each cursor reveals what it touches', '|**a**\n**b**\n**c**|', '**a**\nb\n**c**'],
  ])('%s', (_name, input, expected) => {
    expect(shown(input)).toBe(expected);
  });

  it('reveals everything a selection range spans', () => {
    const { state, tree } = stateOf('**a** *b* `c`');
    const selected = state.update({ selection: EditorSelection.range(2, 11) }).state;
    expect(liveDecisions(selected, undefined, tree).filter((d) => d.kind === 'hide')).toEqual([]);
  });
});

describe('block marks', () => {
  it.each([
    ['heading away from the cursor', '## Title\n|', 'Title\n'],
    ['heading on the cursor line', '## Ti|tle', '## Title'],
    ['every level', '# a\n###### b\n|', 'a\nb\n'],
    ['a bare heading mark', '#\n|', '\n'],
    ['a closing run stays', '## T ##\n|', 'T ##\n'],
    ['setext underline stays', 'Title\n===\n\n|', 'Title\n===\n\n'],
    ['bullets of every kind', '- a\n\n* b\n\n+ c\n|', '• a\n\n• b\n\n• c\n'],
    ['bullet on the cursor line', '- a|\n- b', '- a\n• b'],
    ['ordered list numbers stay', '1. a\n2) b\n|', '1. a\n2) b\n'],
    ['quote marks with their space', '> a\n> b\n\n|', 'a\nb\n\n'],
    ['quote on the cursor line', '> a|\n> b', '> a\nb'],
    ['nested quote marks', '> > a\n\n|', 'a\n\n'],
    ['bullet inside a quote', '> - a\n\n|', '• a\n\n'],
    ['heading inside a quote', '> # a\n\n|', 'a\n\n'],
  ])('%s', (_name, input, expected) => {
    expect(shown(input)).toBe(expected);
  });
});

describe('links', () => {
  it.each([
    ['away from the cursor', '[text](http://x) |', 'text '],
    ['cursor at the end touches', '[text](http://x)|', '[text](http://x)'],
    ['cursor in the URL', '[text](http://|x)', '[text](http://x)'],
    ['with a title', '[t](u "title") |', 't '],
    ['emphasis in the text', '[**b**](u) |', 'b '],
    ['reference links stay', '[text] [t][ref] |', '[text] [t][ref] '],
    ['images stay', '![alt](src) |', '![alt](src) '],
  ])('%s', (_name, input, expected) => {
    expect(shown(input)).toBe(expected);
  });

  it('hides a title across a line break line by line', () => {
    const { state, decisions } = decide('[a](u "t\nx") |');
    expect(shown('[a](u "t\nx") |')).toBe('a\n ');
    for (const d of decisions) {
      expect(state.sliceDoc(d.from, d.to)).not.toContain('\n');
    }
  });
});

describe('code blocks', () => {
  beforeAll(async () => {
    // Loaded ahead so fences in these languages parse synchronously, as they do once loaded in the app.
    await Promise.all(['markdown', 'js'].map((name) => LanguageDescription.matchLanguageName(languages, name)?.load()));
  });

  it.each([
    ['fenced', '```\n**x** `y`\n```\n\n|', '```\n**x** `y`\n```\n\n'],
    ['fenced Markdown', '```markdown\n# h\n- **x**\n> q\n[a](b)\n```\n\n|', '```markdown\n# h\n- **x**\n> q\n[a](b)\n```\n\n'],
    ['indented', '    **x**\n    - y\n\n|', '    **x**\n    - y\n\n'],
  ])('%s: marks inside stay visible', (_name, input, expected) => {
    expect(shown(input)).toBe(expected);
  });

  it.each([
    ['fenced', '```js\nlet x\n```\n\nafter|', { 1: [first], 2: [middle], 3: [last] }],
    ['indented', '    a\n    b\n\np|', { 1: [first], 2: [last] }],
    ['one line', '    a\n\np|', { 1: [only] }],
    ['unclosed fence runs to the end', '```\na\nb|', { 1: [first], 2: [middle], 3: [last] }],
    ['quote with a lazy line', '> a\nb\n\nc|', { 1: ['cm-live-blockquote'], 2: ['cm-live-blockquote'] }],
    ['nested quote, one class per line', '> a\n> > b\n\n|', { 1: ['cm-live-blockquote'], 2: ['cm-live-blockquote'] }],
    [
      'fence inside a quote',
      '> ```\n> x\n> ```\n\n|',
      {
        1: ['cm-live-blockquote', first],
        2: ['cm-live-blockquote', middle],
        3: ['cm-live-blockquote', last],
      },
    ],
  ])('line classes: %s', (_name, input, expected) => {
    expect(lineClasses(input)).toEqual(expected);
  });

  it('styles only the lines in view, keeping first and last from the whole block', () => {
    const input = '**a**\n\n```\n1\n2\n3\n```\n\n|';
    const within = (state: EditorState) => [{ from: state.doc.line(4).from, to: state.doc.line(5).to }];
    expect(lineClasses(input, within)).toEqual({ 4: [middle], 5: [middle] });
    const { state, tree } = stateOf(input);
    const decisions: LiveDecision[] = liveDecisions(state, within(state), tree);
    expect(decisions.some((d) => d.kind === 'hide')).toBe(false);
  });
});

describe('MDX and directives', () => {
  const esm = (first: boolean, last: boolean) =>
    ['cm-live-codeblock cm-live-esm', first ? 'cm-live-codeblock-first' : '', last ? 'cm-live-codeblock-last' : ''].filter(Boolean).join(' ');
  const jsx = 'cm-live-codeblock cm-live-jsx cm-live-codeblock-first cm-live-codeblock-last';
  const fence = 'cm-live-codeblock cm-live-directive cm-live-codeblock-first cm-live-codeblock-last';

  it.each([
    ['statements over several lines', 'import {\n  A,\n} from "a";\n\n|', 'mdx', { 1: [esm(true, false)], 2: [esm(false, false)], 3: [esm(false, true)] }],
    ['a component around Markdown', '<Card title="x">\ntext\n</Card>\n\n|', 'mdx', { 1: [jsx], 3: [jsx] }],
    ['a directive in Markdown', ':::note\ntext\n:::\n\n|', 'md', { 1: [fence], 3: [fence] }],
    ['no statements or components in Markdown', 'import x from "y"\n\n<Card />\n\n|', 'md', {}],
  ] as const)('line classes: %s', (_name, input, dialect, expected) => {
    expect(lineClasses(input, undefined, dialect)).toEqual(expected);
  });

  it.each([
    ['a statement', 'export const title = "**not bold**";\n\n|', 'export const title = "**not bold**";\n\n'],
    ['a tag line', '<Card title="*plain*" />\n\n|', '<Card title="*plain*" />\n\n'],
    ['the text inside a component stays live', '<Card>\n**bold**\n</Card>\n|', '<Card>\nbold\n</Card>\n'],
    ['the text inside a directive stays live', ':::tip[*Hint*]\n## Head\n:::\n|', ':::tip[*Hint*]\nHead\n:::\n'],
  ])('formats nothing in %s', (_name, input, expected) => {
    expect(shown(input, 'mdx')).toBe(expected);
  });
});

describe('in the editor', () => {
  let view: EditorView | undefined;
  afterEach(() => view?.destroy());

  function open(doc: string, cursor: number, extra: Extension = [], dialect: BodyDialect = 'md') {
    view = new EditorView({
      state: EditorState.create({
        doc,
        selection: { anchor: cursor },
        extensions: [bodyMarkdown(dialect), markdownHighlight, liveDecorations, extra],
      }),
      parent: document.body,
    });
    return view;
  }

  const lineText = (v: EditorView, n: number) => v.contentDOM.querySelectorAll('.cm-line')[n - 1]?.textContent;

  it('follows the cursor', () => {
    const doc = '- item\n**b** [l](u "t\nx")\n> q\n';
    const v = open(doc, doc.length);
    expect(lineText(v, 1)).toBe('• item');
    expect(lineText(v, 2)).toBe('b l');
    expect(v.contentDOM.querySelector('.cm-line.cm-live-blockquote')?.textContent).toBe('q');

    v.dispatch({ selection: { anchor: 3 } });
    expect(lineText(v, 1)).toBe('- item');
    expect(v.contentDOM.querySelector('.cm-live-bullet')).toBeNull();

    v.dispatch({ changes: { from: 0, insert: '# Head\n' }, selection: { anchor: 0 } });
    expect(lineText(v, 1)).toBe('# Head');
    expect(lineText(v, 2)).toBe('• item');
  });

  describe('while a click is in progress', () => {
    const doc = 'See [the guide](https://example.com/a/long/address) first\nplain words';
    const raw = 'See [the guide](https://example.com/a/long/address) first';
    const mouse = (type: string, x: number, buttons = 0) =>
      new MouseEvent(type, { bubbles: true, cancelable: true, button: 0, buttons, clientX: x, clientY: 10 });
    // The editor's own mouse selection needs a layout jsdom lacks: a handler takes the press
    // first (observers still see it), and the test moves the selection as that selection would.
    const noMouseSelection = EditorView.domEventHandlers({ mousedown: () => true });
    const press = (v: EditorView, x: number) => v.contentDOM.dispatchEvent(mouse('mousedown', x, 1));

    // The caret in the link shows its marks; a click moves it to the next line.
    function clickAway() {
      const v = open(doc, 6, noMouseSelection);
      press(v, 20);
      v.dispatch({ selection: { anchor: doc.length }, userEvent: 'select.pointer' });
      document.dispatchEvent(mouse('mouseup', 20));
      return v;
    }

    it('keeps the text as it was until the pointer moves on', () => {
      const v = clickAway();
      expect(lineText(v, 1)).toBe(raw);
      // A second press of a double click, and a drift within the slop, change nothing.
      press(v, 21);
      v.dispatch({ selection: { anchor: doc.length - 5, head: doc.length }, userEvent: 'select.pointer' });
      document.dispatchEvent(mouse('mouseup', 21));
      document.dispatchEvent(mouse('mousemove', 24));
      expect(lineText(v, 1)).toBe(raw);
      document.dispatchEvent(mouse('mousemove', 200));
      expect(lineText(v, 1)).toBe('See the guide first');
    });

    it('lets the marks follow once no second press came in time', () => {
      vi.useFakeTimers();
      try {
        const v = clickAway();
        vi.advanceTimersByTime(CLICK_SETTLE_MS - 1);
        expect(lineText(v, 1)).toBe(raw);
        vi.advanceTimersByTime(1);
        expect(lineText(v, 1)).toBe('See the guide first');
      } finally {
        vi.useRealTimers();
      }
    });

    it.each([
      ['typing', { changes: { from: doc.length, insert: '!' } }],
      ['a key moving the caret', { selection: { anchor: doc.length - 1 }, userEvent: 'select' }],
    ])('lets the marks follow after %s', (_name, spec) => {
      const v = clickAway();
      v.dispatch(spec);
      expect(lineText(v, 1)).toBe('See the guide first');
    });
  });

  it('marks code-block lines and tags code tokens by kind', async () => {
    await LanguageDescription.matchLanguageName(languages, 'js')?.load();
    const v = open('```js\nconst x = f(1)\n```\n', 0);
    const lines = [...v.contentDOM.querySelectorAll('.cm-line')].map((l) => l.className);
    expect(lines[0]).toContain('cm-live-codeblock-first');
    expect(lines[2]).toContain('cm-live-codeblock-last');
    const code = v.contentDOM.querySelectorAll('.cm-line')[1];
    const classOf = (text: string) => [...(code?.querySelectorAll('span') ?? [])].find((s) => s.textContent === text)?.className;
    expect(classOf('const')).toContain('tok-keyword');
    expect(classOf('f')).toContain('tok-function');
    expect(classOf('1')).toContain('tok-number');
  });

  it('colours MDX statements as JavaScript and tag lines by their parts', async () => {
    await LanguageDescription.matchLanguageName(languages, 'jsx')?.load();
    const v = open('import Card from "./Card.astro";\n\n<Card title="x" {...rest} />\n', 0, [], 'mdx');
    const classOf = (line: number, text: string) =>
      [...(v.contentDOM.querySelectorAll('.cm-line')[line - 1]?.querySelectorAll('span') ?? [])].find((s) => s.textContent === text)
        ?.className;
    expect(classOf(1, 'import')).toContain('tok-keyword');
    expect(classOf(1, '"./Card.astro"')).toContain('tok-string');
    expect(classOf(3, 'Card')).toContain('tok-tagName');
    expect(classOf(3, 'title')).toContain('tok-attributeName');
    expect(classOf(3, '"x"')).toContain('tok-string');
  });
});
