// The editors (Markdown body, frontmatter form) and the frontmatter codec load apart from the
// first screen. Opening an entry waits for them along with the file, so the panes are there as
// soon as the entry is; a pointer or the focus coming to the sidebar's tree starts them early.
import { frontmatterCodec, loadFrontmatterCodec } from '../lib/frontmatterCodec';
import { loadOnce } from '../lib/loadOnce';
import { whenIdle } from '../lib/yieldToPage';

export type EditorModules = {
  markdown: typeof import('./MarkdownPane');
  form: typeof import('../frontmatter/FrontmatterForm');
};

// The first parse and print of a frontmatter compile the YAML code, and the word count's first
// number format loads the locale's data: tens of milliseconds each that the first entry opened
// would wait for, spent on samples while the page idles once the code is there.
const WARM_UP_FRONTMATTER = 'title: "A title"\ndate: 2024-01-01\ndraft: false\ntags: [one, two]\n';
// How long a warm-up waits for an idle moment at most.
export const WARM_UP_WAIT_MS = 2000;

function warmUpCodec(): void {
  const codec = frontmatterCodec();
  const parsed = codec.parseFrontmatter(WARM_UP_FRONTMATTER);
  if (parsed.ok) codec.serializeFrontmatter(parsed.data, WARM_UP_FRONTMATTER);
}

function warmUp(): void {
  whenIdle(warmUpCodec, WARM_UP_WAIT_MS);
  whenIdle(() => void import('./wordCount').then((count) => count.wordCountLabel(0)), WARM_UP_WAIT_MS);
}

const editors = loadOnce<EditorModules>(() =>
  Promise.all([import('./MarkdownPane'), import('../frontmatter/FrontmatterForm'), loadFrontmatterCodec()]).then(
    ([markdown, form]) => {
      warmUp();
      return { markdown, form };
    },
  ),
);

export const loadEditors = editors.load;
export const loadedEditors = editors.loaded;
export const subscribeEditors = editors.subscribe;
