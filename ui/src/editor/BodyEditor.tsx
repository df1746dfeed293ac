// The Markdown body editor. The view is built once and kept while the pane is hidden, so the
// cursor, scroll position and undo history survive tab switches; opening another entry gives it
// a fresh state (and a fresh undo history).
import { autocompletion, type CompletionContext, type CompletionResult } from '@codemirror/autocomplete';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { bracketMatching, indentOnInput, language, syntaxTree } from '@codemirror/language';
import { search, searchKeymap } from '@codemirror/search';
import { Annotation, Compartment, EditorState, type Extension } from '@codemirror/state';
import type { SyntaxNode } from '@lezer/common';
import { EditorView, keymap } from '@codemirror/view';
import { useEffect, useLayoutEffect, useRef } from 'react';
import type { ContentCollection } from '../lib/sidebar';
import { whenIdle } from '../lib/yieldToPage';
import type { BodyLink } from './bodyLink';
import { WARM_UP_WAIT_MS } from './editorModules';
import { baseEditorTheme, bodyEditorTheme, markdownHighlight } from './editorTheme';
import { isImageFile } from './imageFiles';
import { linkOptions, linkQuery } from './linkCompletion';
import { bodyMarkdown, liveDecorations } from './liveDecorations';
import { dialectOf, JSX_BLOCK, MDX_ESM } from './mdxSyntax';
import { dedent, detectLanguage, fencedPasteText, shouldFence } from './paste';

// Marks changes that come from outside the editor (opening, reloading), so they are not
// reported back as edits.
const external = Annotation.define<boolean>();

export type EditorJump = { line: number; ch: number; id: number };

// The first parse of a body compiles the Markdown parser's code, tens of milliseconds that the
// first entry opened would wait for. An editor built before any entry parses this while the page
// idles instead. No fenced code: its language would load.
const WARM_UP_BODY =
  '# Heading\n\nA paragraph with *emphasis*, **strong**, ~~struck~~, `code` and a [link](/page).\n\n' +
  '- an item\n- another\n\n1. first\n\n> a quote\n';

type Props = {
  entryPath: string | null;
  // Taken when another entry shows or `bodyRevision` changes: a body set from outside.
  body: string;
  bodyRevision: number;
  spellcheck: boolean;
  collections: ContentCollection[];
  jump: EditorJump | null;
  // Hears of every edit; the text stays here until the session asks for it.
  link: BodyLink;
  onImageFiles: (files: File[]) => void;
  onView: (view: EditorView | null) => void;
  // Just before the editor takes another entry's text.
  onEntryChange: () => void;
};

type CodeContext = { kind: 'bare-fence'; infoAt: number } | { kind: 'code' } | null;

// Where the cursor stands as far as pasting is concerned: in a fenced block without a language,
// in some other code, or in prose.
function codeContextAt(state: EditorState, pos: number): CodeContext {
  for (let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, -1); node; node = node.parent) {
    if (node.name === 'FencedCode') {
      const mark = node.getChild('CodeMark');
      if (node.getChild('CodeInfo') || !mark) return { kind: 'code' };
      return { kind: 'bare-fence', infoAt: mark.to };
    }
    if (['CodeBlock', 'InlineCode', MDX_ESM, JSX_BLOCK].includes(node.name)) return { kind: 'code' };
  }
  return null;
}

function pasteText(view: EditorView, text: string): boolean {
  const { state } = view;
  const selection = state.selection.main;
  const context = codeContextAt(state, selection.from);
  if (context?.kind === 'bare-fence') {
    const language = detectLanguage(text);
    if (language === '') return false;
    const pasted = dedent(text);
    view.dispatch({
      changes: [
        { from: context.infoAt, insert: language },
        { from: selection.from, to: selection.to, insert: pasted },
      ],
      selection: { anchor: selection.from + language.length + pasted.length },
      scrollIntoView: true,
      userEvent: 'input.paste',
    });
    return true;
  }
  if (context || !shouldFence(text)) return false;
  const line = state.doc.lineAt(selection.from);
  const endLine = state.doc.lineAt(selection.to);
  const insert = fencedPasteText(
    text,
    state.sliceDoc(line.from, selection.from),
    state.sliceDoc(selection.to, endLine.to),
  );
  view.dispatch({
    changes: { from: selection.from, to: selection.to, insert },
    selection: { anchor: selection.from + insert.length },
    scrollIntoView: true,
    userEvent: 'input.paste',
  });
  return true;
}

function imagesOf(files: File[]): File[] {
  return files.filter((file) => isImageFile(file));
}

export function droppedFiles(transfer: DataTransfer | null): File[] {
  if (!transfer) return [];
  const files = Array.from(transfer.files);
  if (files.length > 0) return files;
  return Array.from(transfer.items)
    .filter((item) => item.kind === 'file')
    .map((item) => item.getAsFile())
    .filter((file): file is File => file !== null);
}

export function BodyEditor(props: Props) {
  const hostRef = useRef<HTMLDivElement>(null);
  const viewRef = useRef<EditorView | null>(null);
  const propsRef = useRef(props);
  propsRef.current = props;
  const editable = useRef(new Compartment());
  const spelling = useRef(new Compartment());
  const shownPath = useRef<string | null>(null);
  const shownRevision = useRef(0);

  // What the editable and spelling compartments hold now.
  const configured = useRef({ editable: false, spellcheck: false });

  const extensions = (): Extension[] => {
    const current = propsRef.current;
    configured.current = { editable: current.entryPath !== null, spellcheck: current.spellcheck };
    const completeLinks = (context: CompletionContext): CompletionResult | null => {
      const line = context.state.doc.lineAt(context.pos);
      const query = linkQuery(context.state.sliceDoc(line.from, context.pos));
      if (!query) return null;
      const { collections, entryPath } = propsRef.current;
      return { from: line.from + query.from, options: linkOptions(collections, entryPath), filter: true };
    };
    return [
      history(),
      search(),
      bracketMatching(),
      indentOnInput(),
      keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap, indentWithTab]),
      EditorView.lineWrapping,
      // MDX's statements and JSX only where the site reads the entry as MDX.
      bodyMarkdown(dialectOf(current.entryPath)),
      markdownHighlight,
      liveDecorations,
      baseEditorTheme,
      bodyEditorTheme,
      autocompletion({ override: [completeLinks], icons: false }),
      editable.current.of(EditorView.editable.of(current.entryPath !== null)),
      spelling.current.of(EditorView.contentAttributes.of({ spellcheck: String(current.spellcheck) })),
      EditorView.updateListener.of((update) => {
        if (!update.docChanged) return;
        if (update.transactions.some((tr) => tr.annotation(external))) return;
        propsRef.current.link.edited(shownPath.current);
      }),
      EditorView.domEventHandlers({
        paste(event, view) {
          const files = imagesOf(Array.from(event.clipboardData?.files ?? []));
          if ((event.clipboardData?.files.length ?? 0) > 0) {
            if (files.length === 0) return false;
            event.preventDefault();
            propsRef.current.onImageFiles(files);
            return true;
          }
          const text = event.clipboardData?.getData('text/plain') ?? '';
          if (text === '' || !pasteText(view, text)) return false;
          event.preventDefault();
          return true;
        },
        drop(event) {
          const files = imagesOf(droppedFiles(event.dataTransfer));
          if (files.length === 0) return false;
          // The pane sees the drop too; a prevented default tells it the files are taken.
          event.preventDefault();
          propsRef.current.onImageFiles(files);
          return true;
        },
      }),
    ];
  };

  // Built, and later given each entry, while the commit that shows the entry is made, so the first
  // frame after it draws the text: a passive effect would run after a frame without it.
  useLayoutEffect(() => {
    if (!hostRef.current) return undefined;
    const view = new EditorView({
      parent: hostRef.current,
      state: EditorState.create({ doc: propsRef.current.body, extensions: extensions() }),
    });
    viewRef.current = view;
    shownPath.current = propsRef.current.entryPath;
    shownRevision.current = propsRef.current.bodyRevision;
    const link = propsRef.current.link;
    link.attach(() => ({ path: shownPath.current, doc: view.state.doc }));
    propsRef.current.onView(view);
    const stopWarmUp =
      shownPath.current === null
        ? whenIdle(() => view.state.facet(language)?.parser.parse(WARM_UP_BODY), WARM_UP_WAIT_MS)
        : () => undefined;
    return () => {
      stopWarmUp();
      link.attach(null);
      propsRef.current.onView(null);
      view.destroy();
      viewRef.current = null;
    };
    // The view is built once; later props reach it through the effects below.
  }, []);

  // Another entry: a fresh state. The same entry with a body set from outside (reloaded from
  // disk, a loaded snapshot): the text is replaced as one change that is not an edit. A body that
  // only caught up with the editor's own text (a save took it) changes nothing here.
  useLayoutEffect(() => {
    const view = viewRef.current;
    if (!view) return;
    if (shownPath.current !== props.entryPath) {
      propsRef.current.onEntryChange();
      shownPath.current = props.entryPath;
      shownRevision.current = props.bodyRevision;
      view.setState(EditorState.create({ doc: props.body, extensions: extensions() }));
      return;
    }
    if (shownRevision.current === props.bodyRevision) return;
    shownRevision.current = props.bodyRevision;
    const { doc } = view.state;
    if (doc.length !== props.body.length || props.link.stringOf(doc) !== props.body) {
      view.dispatch({
        changes: { from: 0, to: doc.length, insert: props.body },
        annotations: external.of(true),
      });
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only another entry or an outside body resets the view; the link and the extensions are read as they are then
  }, [props.entryPath, props.body, props.bodyRevision]);

  // Only a real change is dispatched: an update of a long entry just shown reads the DOM selection,
  // which lays the new lines out at once.
  useEffect(() => {
    const wanted = { editable: props.entryPath !== null, spellcheck: props.spellcheck };
    const view = viewRef.current;
    if (!view || (configured.current.editable === wanted.editable && configured.current.spellcheck === wanted.spellcheck)) return;
    configured.current = wanted;
    view.dispatch({
      effects: [
        editable.current.reconfigure(EditorView.editable.of(wanted.editable)),
        spelling.current.reconfigure(EditorView.contentAttributes.of({ spellcheck: String(wanted.spellcheck) })),
      ],
    });
  }, [props.entryPath, props.spellcheck]);

  // A search hit: the cursor goes to its place, centred, once the entry shows.
  useEffect(() => {
    const target = props.jump;
    if (!target) return undefined;
    const frame = requestAnimationFrame(() => {
      const view = viewRef.current;
      if (!view) return;
      const lineCount = view.state.doc.lines;
      const line = view.state.doc.line(Math.min(Math.max(target.line, 1), lineCount));
      const anchor = line.from + Math.min(Math.max(target.ch, 0), line.length);
      view.dispatch({ selection: { anchor }, effects: EditorView.scrollIntoView(anchor, { y: 'center' }) });
      view.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, [props.jump]);

  return <div ref={hostRef} className="body-editor" data-testid="body-editor" />;
}
