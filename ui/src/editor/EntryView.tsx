// The panes below the header: the frontmatter as fields or as YAML, and the Markdown body. The
// Markdown pane is built, hidden, as soon as the editors' code is there (the first entry opened or
// the sidebar warming them up) and kept from then on: opening an entry only gives the editor its
// text, and the editor keeps its state across tab switches. The first screen loads none of it.
import type { FrontmatterData } from '../lib/frontmatter';
import type { CollectionSchema } from '../lib/schema';
import type { FormHost } from '../frontmatter/FrontmatterForm';
import { useEffect, useSyncExternalStore, type ComponentProps, type ReactNode } from 'react';
import { onDemand } from '../widgets/onDemand';
import { loadEditors, loadedEditors, subscribeEditors } from './editorModules';
import type { EntryState } from './entryState';
import type { MarkdownPane as MarkdownPaneType } from './MarkdownPane';

// The editor and its languages are the bulk of the code: loaded apart, so the shell paints first.
const YamlPane = onDemand(() => import('./YamlPane').then((module) => module.default));

export type EditorTab = 'form' | 'yaml' | 'markdown';

type Props = {
  entry: EntryState;
  tab: EditorTab;
  spellcheck: boolean;
  markdown: Omit<ComponentProps<typeof MarkdownPaneType>, 'hidden' | 'entryPath' | 'schema' | 'frontmatterData' | 'body' | 'spellcheck'>;
  onYamlChange: (text: string) => void;
  form: {
    host: FormHost;
    schema: CollectionSchema | null;
    replaceData: (next: FrontmatterData) => void;
    sourceLine?: ReactNode;
  } | null;
  hasProject: boolean;
};

export function EntryView({ entry, tab, spellcheck, markdown, onYamlChange, form, hasProject }: Props) {
  const open = entry.selectedPath !== null;
  const editors = useSyncExternalStore(subscribeEditors, loadedEditors);
  // Normally loaded before the entry opened; otherwise they come a moment after it.
  useEffect(() => {
    if (open && !editors) void loadEditors().catch(() => undefined);
  }, [open, editors]);
  const FrontmatterForm = editors?.form.FrontmatterForm;
  const MarkdownPane = editors?.markdown.MarkdownPane;
  return (
    <>
      {!open && (
        <div className="pane pane--empty">
          {hasProject ? (
            <img src="/favicon.svg" alt="" width={48} height={48} className="pane__mark" />
          ) : (
            <img src="/tessaline-logo.png" alt="Tessaline" width={128} height={128} className="pane__logo" />
          )}
        </div>
      )}
      {open && tab === 'form' && form && FrontmatterForm && (
        <div className="pane pane--scroll">
          <FrontmatterForm
            host={form.host}
            data={entry.frontmatterData}
            schema={form.schema}
            replaceData={form.replaceData}
            sourceLine={form.sourceLine}
          />
        </div>
      )}
      {open && tab === 'yaml' && (
        <div className="pane pane--scroll">
          <YamlPane text={entry.frontmatterText} editable={open} spellcheck={spellcheck} onChange={onYamlChange} />
        </div>
      )}
      {MarkdownPane && (
        <MarkdownPane
          {...markdown}
          hidden={!open || tab !== 'markdown'}
          entryPath={entry.selectedPath}
          schema={form?.schema ?? null}
          frontmatterData={entry.frontmatterData}
          body={entry.body}
          spellcheck={spellcheck}
        />
      )}
    </>
  );
}
