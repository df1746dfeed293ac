// The panes below the header: the frontmatter as fields or as YAML, and the Markdown body. The
// Markdown pane is always built, so the editor keeps its state across tab switches.
import { humanizeFieldName } from '../lib/labels';
import { fileNameOf, stripEntryExtension } from '../lib/entryPaths';
import { lazy, Suspense, type ComponentProps } from 'react';
import type { EntryState } from './entryState';
import type { MarkdownPane as MarkdownPaneType } from './MarkdownPane';

// The editor and its languages are the bulk of the code: loaded apart, so the shell paints first.
const MarkdownPane = lazy(() => import('./MarkdownPane').then((module) => ({ default: module.MarkdownPane })));

export type EditorTab = 'form' | 'yaml' | 'markdown';

function shownValue(value: unknown): string {
  if (typeof value === 'string') return value;
  return JSON.stringify(value);
}

function FormPane({ entry }: { entry: EntryState }) {
  const title = entry.frontmatterData.title;
  const heading =
    typeof title === 'string' && title.trim() !== '' ? title : stripEntryExtension(fileNameOf(entry.selectedPath ?? ''));
  return (
    <div className="pane pane--scroll">
      <div className="frontmatter-form">
        <h1 className="frontmatter-form__title">{heading}</h1>
        <dl className="panel">
          {Object.entries(entry.frontmatterData).map(([key, value]) => (
            <div key={key} className="panel__row" data-field={key}>
              <dt className="panel__label">{humanizeFieldName(key)}</dt>
              <dd className="panel__value">{shownValue(value)}</dd>
            </div>
          ))}
        </dl>
      </div>
    </div>
  );
}

type Props = {
  entry: EntryState;
  tab: EditorTab;
  spellcheck: boolean;
  markdown: Omit<ComponentProps<typeof MarkdownPaneType>, 'hidden' | 'entryPath' | 'body' | 'spellcheck'>;
};

export function EntryView({ entry, tab, spellcheck, markdown }: Props) {
  const open = entry.selectedPath !== null;
  return (
    <>
      {!open && (
        <div className="pane pane--empty">
          <img src="/favicon.svg" alt="" width={48} height={48} className="pane__mark" />
        </div>
      )}
      {open && tab === 'form' && <FormPane entry={entry} />}
      {open && tab === 'yaml' && (
        <div className="pane pane--scroll">
          <pre className="source source--yaml" data-testid="yaml-source" spellCheck={spellcheck}>
            {entry.frontmatterText}
          </pre>
        </div>
      )}
      <Suspense fallback={null}>
        <MarkdownPane
          {...markdown}
          hidden={!open || tab !== 'markdown'}
          entryPath={entry.selectedPath}
          body={entry.body}
          spellcheck={spellcheck}
        />
      </Suspense>
    </>
  );
}
