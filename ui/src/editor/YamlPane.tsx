// The raw frontmatter as YAML, in a code editor with the same look as the body editor. Built when
// its tab shows; every edit replaces the frontmatter text.
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { yaml } from '@codemirror/lang-yaml';
import { syntaxHighlighting } from '@codemirror/language';
import { Annotation, Compartment, EditorState, Prec } from '@codemirror/state';
import { EditorView, highlightActiveLine, keymap, lineNumbers } from '@codemirror/view';
import { classHighlighter } from '@lezer/highlight';
import { useEffect, useRef } from 'react';
import { baseEditorTheme, markdownHighlight } from './editorTheme';

type Props = { text: string; editable: boolean; spellcheck: boolean; onChange: (text: string) => void };

// Text put in from outside (a reload) is not an edit.
const external = Annotation.define<boolean>();

const yamlPaneTheme = Prec.high(EditorView.theme({ '.cm-content': { padding: '56px 0 64px' } }));

export default function YamlPane({ text, editable, spellcheck, onChange }: Props) {
  const hostRef = useRef<HTMLDivElement>(null);
  const viewRef = useRef<EditorView | null>(null);
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;
  const settings = useRef(new Compartment());

  const settingsFor = (canEdit: boolean, spelling: boolean) => [
    EditorView.editable.of(canEdit),
    EditorView.contentAttributes.of({ spellcheck: String(spelling) }),
  ];

  useEffect(() => {
    if (!hostRef.current) return undefined;
    const view = new EditorView({
      parent: hostRef.current,
      state: EditorState.create({
        doc: text,
        extensions: [
          history(),
          keymap.of([...defaultKeymap, ...historyKeymap]),
          lineNumbers(),
          highlightActiveLine(),
          yaml(),
          markdownHighlight,
          syntaxHighlighting(classHighlighter),
          baseEditorTheme,
          yamlPaneTheme,
          settings.current.of(settingsFor(editable, spellcheck)),
          EditorView.updateListener.of((update) => {
            if (!update.docChanged || update.transactions.some((tr) => tr.annotation(external))) return;
            onChangeRef.current(update.state.doc.toString());
          }),
        ],
      }),
    });
    viewRef.current = view;
    return () => {
      view.destroy();
      viewRef.current = null;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- built once per showing; the text is the editor's own from then on
  }, []);

  useEffect(() => {
    const view = viewRef.current;
    if (!view || view.state.doc.toString() === text) return;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, annotations: external.of(true) });
  }, [text]);

  useEffect(() => {
    viewRef.current?.dispatch({ effects: settings.current.reconfigure(settingsFor(editable, spellcheck)) });
  }, [editable, spellcheck]);

  return <div ref={hostRef} className="yaml-pane" data-testid="yaml-editor" />;
}
