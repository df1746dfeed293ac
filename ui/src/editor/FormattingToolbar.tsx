// The row of formatting buttons above the body editor.
import { redo, undo } from '@codemirror/commands';
import type { EditorView } from '@codemirror/view';
import { Fragment } from 'react';
import {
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

type Button = { text: string; label: string; tooltip: string; run: (view: EditorView) => void };

function transform(change: (input: FormatInput) => FormatResult) {
  return (view: EditorView) => {
    const { from, to } = view.state.selection.main;
    const result = change({ doc: view.state.doc.toString(), from, to });
    view.dispatch({ changes: result.changes, selection: result.selection, scrollIntoView: true, userEvent: 'input.format' });
  };
}

const GROUPS: Button[][] = [
  [
    { text: 'Undo', label: 'Undo', tooltip: 'Undo (⌘Z / Ctrl+Z)', run: (view) => void undo(view) },
    { text: 'Redo', label: 'Redo', tooltip: 'Redo (⌘⇧Z / Ctrl+Y)', run: (view) => void redo(view) },
  ],
  [
    { text: 'B', label: 'Bold', tooltip: 'Bold', run: transform((input) => wrapWith(input, '**')) },
    { text: 'I', label: 'Italic', tooltip: 'Italic', run: transform((input) => wrapWith(input, '*')) },
    { text: '</>', label: 'Inline code', tooltip: 'Inline code', run: transform((input) => wrapWith(input, '`')) },
  ],
  ([1, 2, 3] as const).map((level) => ({
    text: `H${level}`,
    label: `Heading ${level}`,
    tooltip: `Heading ${level}`,
    run: transform((input) => setHeading(input, level)),
  })),
  [
    { text: '• List', label: 'Bullet list', tooltip: 'Bullet list', run: transform(toggleBulletList) },
    { text: '1. List', label: 'Numbered list', tooltip: 'Numbered list', run: transform(toggleNumberedList) },
    { text: 'Quote', label: 'Quote', tooltip: 'Blockquote', run: transform(toggleQuote) },
  ],
  [
    { text: 'Link', label: 'Link', tooltip: 'Insert link', run: transform(insertLink) },
    { text: 'Code block', label: 'Code block', tooltip: 'Insert fenced code block', run: transform(insertCodeBlock) },
  ],
];

export function FormattingToolbar({ view, enabled }: { view: EditorView | null; enabled: boolean }) {
  return (
    <div className="format-toolbar" role="toolbar" aria-label="Markdown formatting">
      {GROUPS.map((group, index) => (
        <Fragment key={group[0]?.label ?? index}>
          {index > 0 && <span className="format-toolbar__separator" aria-hidden />}
          {group.map((button) => (
            <button
              key={button.label}
              type="button"
              className="format-toolbar__button"
              aria-label={button.label}
              title={button.tooltip}
              disabled={!enabled || view === null}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => {
                if (!view) return;
                button.run(view);
                view.focus();
              }}
            >
              {button.text}
            </button>
          ))}
        </Fragment>
      ))}
    </div>
  );
}
