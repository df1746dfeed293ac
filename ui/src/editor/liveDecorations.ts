// Live Markdown: syntax marks are hidden away from the cursor and shown again where the user edits.
// `liveDecisions` decides what to hide from the syntax tree and the selection; the view plugin only
// turns those decisions into decorations, holding them still while a click is in progress
// (`pressHold.ts`).
import { markdown } from '@codemirror/lang-markdown';
import { type LanguageSupport, syntaxTree } from '@codemirror/language';
import { languages } from '@codemirror/language-data';
import { type ChangeDesc, type EditorState, StateEffect, type Text } from '@codemirror/state';
import {
  Decoration,
  type DecorationSet,
  type EditorView,
  ViewPlugin,
  type ViewUpdate,
  WidgetType,
} from '@codemirror/view';
import type { SyntaxNode, Tree } from '@lezer/common';
import { Strikethrough } from '@lezer/markdown';
import { type BodyDialect, DIRECTIVE_FENCE, directives, JSX_BLOCK, MDX_ESM, mdxBlocks } from './mdxSyntax';
import { CLICK_SETTLE_MS, type Hold, type HoldEvent, keepHeld, nextHold } from './pressHold';

/**
 * The body's Markdown parse: CommonMark plus `~~strikethrough~~`, code blocks in their languages,
 * directive fences, and for MDX its statements and JSX tag lines (`mdxSyntax.ts`).
 */
export function bodyMarkdown(dialect: BodyDialect = 'md'): LanguageSupport {
  return markdown({
    codeLanguages: languages,
    extensions: [Strikethrough, directives, ...(dialect === 'mdx' ? [mdxBlocks] : [])],
  });
}

export type LiveDecision =
  | { kind: 'hide'; from: number; to: number }
  | { kind: 'bullet'; from: number; to: number }
  | { kind: 'line'; from: number; to: number; className: string };

interface Span {
  from: number;
  to: number;
}

// Which mark delimits which inline node.
const inlineMarks: Readonly<Record<string, string>> = {
  Emphasis: 'EmphasisMark',
  StrongEmphasis: 'EmphasisMark',
  InlineCode: 'CodeMark',
  Strikethrough: 'StrikethroughMark',
};

// Blocks shown as code, with the class that tells their kind apart.
const codeLike: Readonly<Record<string, string>> = {
  FencedCode: '',
  CodeBlock: '',
  [MDX_ESM]: 'cm-live-esm',
  [JSX_BLOCK]: 'cm-live-jsx',
  [DIRECTIVE_FENCE]: 'cm-live-directive',
};

const touches = (ranges: readonly Span[], from: number, to: number) =>
  ranges.some((r) => r.to >= from && r.from <= to);

/**
 * What to hide, replace or style in `within` (the visible ranges; the whole document by default).
 * The result is sorted by position and free of duplicates; no hidden span crosses a line break.
 */
export function liveDecisions(
  state: EditorState,
  within: readonly Span[] = [{ from: 0, to: state.doc.length }],
  tree: Tree = syntaxTree(state),
): LiveDecision[] {
  const { doc } = state;
  const selection = state.selection.ranges;
  const found = new Map<string, LiveDecision>();
  const add = (d: LiveDecision) => {
    found.set(`${d.kind}:${d.from}:${d.to}:${d.kind === 'line' ? d.className : ''}`, d);
  };

  const onCursorLine = (pos: number) => {
    const line = doc.lineAt(pos);
    return touches(selection, line.from, line.to);
  };
  const hide = (from: number, to: number) => {
    // Replacements from a plugin must not swallow line breaks, so long spans go line by line.
    for (let pos = from; pos < to; ) {
      const line = doc.lineAt(pos);
      const end = Math.min(to, line.to);
      if (end > pos) add({ kind: 'hide', from: pos, to: end });
      pos = line.to + 1;
    }
  };
  const withSpace = (to: number) => {
    const next = doc.sliceString(to, to + 1);
    return next === ' ' || next === '\t' ? to + 1 : to;
  };
  const styleLines = (node: Span, range: Span, classFor: (first: boolean, last: boolean) => string) => {
    const first = doc.lineAt(node.from).number;
    const last = doc.lineAt(node.to).number;
    const start = Math.max(first, doc.lineAt(range.from).number);
    const end = Math.min(last, doc.lineAt(range.to).number);
    for (let n = start; n <= end; n++) {
      const line = doc.line(n);
      add({ kind: 'line', from: line.from, to: line.from, className: classFor(n === first, n === last) });
    }
  };

  for (const range of within) {
    tree.iterate({
      from: range.from,
      to: range.to,
      enter: (ref) => {
        const name = ref.name;
        const kind = codeLike[name];
        if (kind !== undefined) {
          styleLines(ref, range, (first, last) =>
            ['cm-live-codeblock', kind, first ? 'cm-live-codeblock-first' : '', last ? 'cm-live-codeblock-last' : '']
              .filter(Boolean)
              .join(' '),
          );
          // Nothing inside a code block is Markdown to the reader, even when its language is.
          return false;
        }
        if (name === 'Blockquote') {
          styleLines(ref, range, () => 'cm-live-blockquote');
          return undefined;
        }
        if (name === 'QuoteMark') {
          if (!onCursorLine(ref.from)) hide(ref.from, withSpace(ref.to));
          return undefined;
        }
        if (name === 'HeaderMark') {
          const node = ref.node;
          // Only the opening "#" run; setext underlines and closing runs stay.
          if (node.prevSibling === null && /^ATXHeading/.test(node.parent?.name ?? '') && !onCursorLine(ref.from)) {
            hide(ref.from, withSpace(ref.to));
          }
          return undefined;
        }
        if (name === 'ListMark') {
          if (ref.node.parent?.parent?.name === 'BulletList' && !onCursorLine(ref.from)) {
            add({ kind: 'bullet', from: ref.from, to: ref.to });
          }
          return undefined;
        }
        if (name === 'Link') {
          if (!touches(selection, ref.from, ref.to)) hideLinkSyntax(ref.node, state, hide);
          return undefined;
        }
        const parent = ref.node.parent;
        if (parent && inlineMarks[parent.name] === name && !touches(selection, parent.from, parent.to)) {
          hide(ref.from, ref.to);
        }
        return undefined;
      },
    });
  }

  return [...found.values()].sort((a, b) => a.from - b.from || a.to - b.to);
}

// `[text](url "title")`: hides "[", "]" and everything from "(" to the end. Reference-style links
// (`[text]`, `[text][ref]`) are left alone.
function hideLinkSyntax(link: SyntaxNode, state: EditorState, hide: (from: number, to: number) => void) {
  const marks = link.getChildren('LinkMark');
  const open = marks.find((m) => state.sliceDoc(m.from, m.to) === '(');
  const [bracket] = marks;
  const close = marks.find((m) => state.sliceDoc(m.from, m.to) === ']');
  if (!open || !bracket || !close) return;
  hide(bracket.from, bracket.to);
  hide(close.from, close.to);
  hide(open.from, link.to);
}

class BulletWidget extends WidgetType {
  override eq() {
    return true;
  }
  toDOM() {
    const span = document.createElement('span');
    span.className = 'cm-live-bullet';
    span.textContent = '•';
    return span;
  }
}

const hidden = Decoration.replace({});
const bullet = Decoration.replace({ widget: new BulletWidget() });
const lineClasses = new Map<string, Decoration>();

function decorationFor(d: LiveDecision) {
  if (d.kind === 'hide') return hidden.range(d.from, d.to);
  if (d.kind === 'bullet') return bullet.range(d.from, d.to);
  let line = lineClasses.get(d.className);
  if (!line) {
    line = Decoration.line({ class: d.className });
    lineClasses.set(d.className, line);
  }
  return line.range(d.from);
}

function drawn(decisions: readonly LiveDecision[]): DecorationSet {
  return Decoration.set(decisions.map(decorationFor), true);
}

// Held decisions through an edit made while the button is down (a drop): those whose text went
// are dropped, line styles stay only where a line still starts.
function mapDecisions(decisions: readonly LiveDecision[], changes: ChangeDesc, doc: Text): LiveDecision[] {
  const mapped: LiveDecision[] = [];
  for (const d of decisions) {
    if (d.kind === 'line') {
      const at = changes.mapPos(d.from, -1);
      if (doc.lineAt(at).from === at) mapped.push({ ...d, from: at, to: at });
      continue;
    }
    const from = changes.mapPos(d.from, 1);
    const to = changes.mapPos(d.to, -1);
    if (to > from) mapped.push({ ...d, from, to });
  }
  return mapped;
}

// Ends a hold from outside an update (the pointer moved away, the click settled).
const releaseHold = StateEffect.define<null>();

export const liveDecorations = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    shown: LiveDecision[];
    hold: Hold = null;
    settling: ReturnType<typeof setTimeout> | undefined;
    // What was on screen when the hold began, and where.
    held: { decisions: LiveDecision[]; ranges: Span[] } | null = null;
    readonly document: Document;

    constructor(readonly view: EditorView) {
      this.shown = liveDecisions(view.state, view.visibleRanges);
      this.decorations = drawn(this.shown);
      // The button may come up, and the pointer move, outside the editor.
      this.document = view.dom.ownerDocument;
      this.document.addEventListener('mouseup', this.onUp, true);
      this.document.addEventListener('mousemove', this.onMove, true);
    }

    press(event: MouseEvent) {
      if (event.button !== 0) return;
      clearTimeout(this.settling);
      this.hold = nextHold(this.hold, { kind: 'down', x: event.clientX, y: event.clientY });
      // A second press of a double click keeps what the first one held.
      this.held ??= { decisions: this.shown, ranges: [...this.view.visibleRanges] };
    }

    // Outside an update: when the hold ends, a transaction lets the marks catch up.
    apply(event: HoldEvent) {
      if (!this.hold) return;
      this.hold = nextHold(this.hold, event);
      if (!this.hold) this.view.dispatch({ effects: releaseHold.of(null) });
    }

    onUp = () => {
      if (!this.hold) return;
      this.hold = nextHold(this.hold, { kind: 'up' });
      clearTimeout(this.settling);
      this.settling = setTimeout(() => this.apply({ kind: 'settle' }), CLICK_SETTLE_MS);
    };

    onMove = (event: MouseEvent) => {
      this.apply({ kind: 'move', x: event.clientX, y: event.clientY, pressed: (event.buttons & 1) !== 0 });
    };

    update(update: ViewUpdate) {
      const byPointer = update.transactions.some((tr) => tr.isUserEvent('select.pointer'));
      if (this.hold && (update.docChanged || (update.selectionSet && !byPointer))) {
        this.hold = nextHold(this.hold, { kind: 'edit' });
      }
      const released = this.held !== null && this.hold === null;
      if (!this.hold) this.held = null;
      if (this.held && update.docChanged) {
        this.held = {
          decisions: mapDecisions(this.held.decisions, update.changes, update.state.doc),
          ranges: this.held.ranges.map((r) => ({ from: update.changes.mapPos(r.from, -1), to: update.changes.mapPos(r.to, 1) })),
        };
      }
      // A parse that finishes in the background also changes what there is to hide.
      if (
        !released &&
        !update.docChanged &&
        !update.selectionSet &&
        !update.viewportChanged &&
        syntaxTree(update.startState) === syntaxTree(update.state)
      ) {
        return;
      }
      const fresh = liveDecisions(update.state, update.view.visibleRanges);
      this.shown = this.held ? keepHeld(fresh, this.held.decisions, this.held.ranges) : fresh;
      this.decorations = drawn(this.shown);
    }

    destroy() {
      clearTimeout(this.settling);
      this.document.removeEventListener('mouseup', this.onUp, true);
      this.document.removeEventListener('mousemove', this.onMove, true);
    }
  },
  {
    decorations: (plugin) => plugin.decorations,
    eventObservers: {
      mousedown(event) {
        this.press(event);
      },
    },
  },
);
