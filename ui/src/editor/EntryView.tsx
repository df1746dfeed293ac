// The panes below the header: the frontmatter as fields or as YAML, and the Markdown body. The
// Markdown pane is always built, so the editor keeps its state across tab switches.
import type { FrontmatterData } from '../lib/frontmatter';
import type { CollectionSchema } from '../lib/schema';
import { FrontmatterForm, type FormHost } from '../frontmatter/FrontmatterForm';
import { lazy, Suspense, type ComponentProps } from 'react';
import type { EntryState } from './entryState';
import type { MarkdownPane as MarkdownPaneType } from './MarkdownPane';

// The editor and its languages are the bulk of the code: loaded apart, so the shell paints first.
const MarkdownPane = lazy(() => import('./MarkdownPane').then((module) => ({ default: module.MarkdownPane })));
const YamlPane = lazy(() => import('../frontmatter/YamlPane'));

export type EditorTab = 'form' | 'yaml' | 'markdown';

type Props = {
  entry: EntryState;
  tab: EditorTab;
  spellcheck: boolean;
  markdown: Omit<ComponentProps<typeof MarkdownPaneType>, 'hidden' | 'entryPath' | 'body' | 'spellcheck'>;
  onYamlChange: (text: string) => void;
  form: { host: FormHost; schema: CollectionSchema | null; replaceData: (next: FrontmatterData) => void } | null;
  hasProject: boolean;
};

export function EntryView({ entry, tab, spellcheck, markdown, onYamlChange, form, hasProject }: Props) {
  const open = entry.selectedPath !== null;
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
      {open && tab === 'form' && form && (
        <div className="pane pane--scroll">
          <FrontmatterForm host={form.host} data={entry.frontmatterData} schema={form.schema} replaceData={form.replaceData} />
        </div>
      )}
      {open && tab === 'yaml' && (
        <div className="pane pane--scroll">
          <Suspense fallback={null}>
            <YamlPane text={entry.frontmatterText} editable={open} spellcheck={spellcheck} onChange={onYamlChange} />
          </Suspense>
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
