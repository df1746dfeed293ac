// The editors (Markdown body, frontmatter form) and the frontmatter codec load apart from the
// first screen. Opening an entry waits for them along with the file, so the panes are there as
// soon as the entry is; a pointer or the focus coming to the sidebar's tree starts them early.
import { loadFrontmatterCodec } from '../lib/frontmatterCodec';
import { loadOnce } from '../lib/loadOnce';

export type EditorModules = {
  markdown: typeof import('./MarkdownPane');
  form: typeof import('../frontmatter/FrontmatterForm');
};

const editors = loadOnce<EditorModules>(() =>
  Promise.all([import('./MarkdownPane'), import('../frontmatter/FrontmatterForm'), loadFrontmatterCodec()]).then(
    ([markdown, form]) => ({ markdown, form }),
  ),
);

export const loadEditors = editors.load;
export const loadedEditors = editors.loaded;
