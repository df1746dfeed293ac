// The open entry, read-only: the frontmatter as fields or as YAML, and the body. The editor and
// the form replace these panes; the tab rules above them stay.
import { humanizeFieldName } from '../lib/labels';
import { fileNameOf, stripEntryExtension } from '../lib/entryPaths';
import type { EntryState } from './entryState';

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

export function EntryView({ entry, tab, spellcheck }: { entry: EntryState; tab: EditorTab; spellcheck: boolean }) {
  if (entry.selectedPath === null) {
    return (
      <div className="pane pane--empty">
        <img src="/favicon.svg" alt="" width={48} height={48} className="pane__mark" />
      </div>
    );
  }
  return (
    <>
      {tab === 'form' && <FormPane entry={entry} />}
      {tab === 'yaml' && (
        <div className="pane pane--scroll">
          <pre className="source source--yaml" data-testid="yaml-source" spellCheck={spellcheck}>
            {entry.frontmatterText}
          </pre>
        </div>
      )}
      <div className="pane pane--scroll" hidden={tab !== 'markdown'}>
        <pre className="source source--markdown" data-testid="markdown-source" spellCheck={spellcheck}>
          {entry.body}
        </pre>
      </div>
    </>
  );
}
