// The editors (Markdown body, frontmatter form) and the frontmatter codec load apart from the
// first screen. Opening an entry waits for them along with the file, so the panes are there as
// soon as the entry is; opening a collection starts loading them early.
import { loadFrontmatterCodec } from '../lib/frontmatterCodec';

export type EditorModules = {
  markdown: typeof import('./MarkdownPane');
  form: typeof import('../frontmatter/FrontmatterForm');
};

let loaded: EditorModules | null = null;
let loading: Promise<EditorModules> | null = null;

export function loadEditors(): Promise<EditorModules> {
  loading ??= Promise.all([import('./MarkdownPane'), import('../frontmatter/FrontmatterForm'), loadFrontmatterCodec()]).then(
    ([markdown, form]) => (loaded = { markdown, form }),
    (error: unknown) => {
      // A failed load (the app was updated underneath, say) is tried again next time.
      loading = null;
      throw error;
    },
  );
  return loading;
}

export function loadedEditors(): EditorModules | null {
  return loaded;
}
