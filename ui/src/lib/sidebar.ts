// What the sidebar shows: the listing narrowed by the query and the draft filter, and where its
// floating menus go. Pure functions over the listing and the status cache.

import type { EntryStatus } from './schema';

export type { EntryStatus };
export type ContentFile = { path: string; name: string };
// folder, pattern and loader come with a collection the site's content configuration declares;
// problem says why its entries cannot be edited here (it is then shown for information only).
export type ContentCollection = {
  name: string;
  files: ContentFile[];
  folder?: string;
  pattern?: string;
  loader?: string;
  problem?: string;
};

// A collection whose entries cannot be created or edited here.
export function isReadOnlyCollection(collection: ContentCollection): boolean {
  return collection.problem !== undefined && collection.problem !== '';
}

// True when the site's content configuration declares collections with loaders: a folder made
// in src/content is then not read by Astro until the configuration declares it.
export function declaresCollections(collections: readonly ContentCollection[]): boolean {
  return collections.some((collection) => collection.loader !== undefined);
}

// Where a collection's entries live below the project, as the row's tooltip says it.
export function collectionPlace(collection: ContentCollection): string {
  if (collection.folder === undefined) return `src/content/${collection.name}`;
  return collection.pattern === undefined ? collection.folder : `${collection.folder}/${collection.pattern}`;
}
export type SidebarFilter = 'all' | 'drafts' | 'published';

// The listing is matched at every keystroke: each listing's lower-case names and paths are made
// once, one string per file in the listing's order.
const loweredLists = new WeakMap<readonly ContentFile[], string[]>();
function loweredNames(files: readonly ContentFile[]): string[] {
  let list = loweredLists.get(files);
  if (list === undefined) {
    list = files.map((file) => `${file.name}\n${file.path}`.toLowerCase());
    loweredLists.set(files, list);
  }
  return list;
}

// Makes the lower-case names ahead of the first query (a dialog that is about to be typed in).
export function prepareForQueries(collections: readonly ContentCollection[]): void {
  for (const collection of collections) loweredNames(collection.files);
}

// The last few answers per listing. One key puts the same question to the quick search's
// list, the sidebar and the open marks: it is answered once, and with the same arrays each
// time, so what is worked out from them (a collection's kept tree) is found again too.
const recentAnswers = new WeakMap<ContentCollection[], Array<{ needle: string; answer: ContentCollection[] }>>();
const ANSWERS_KEPT = 4;

// A blank query passes everything. Otherwise a collection whose name matches keeps all its
// entries, the others keep the entries whose name or path matches, and empty ones drop out.
export function filterByQuery(collections: ContentCollection[], query: string): ContentCollection[] {
  const needle = query.trim().toLowerCase();
  if (needle === '') return collections;
  let answers = recentAnswers.get(collections);
  if (!answers) recentAnswers.set(collections, (answers = []));
  const at = answers.findIndex((each) => each.needle === needle);
  const answer = at >= 0 ? answers.splice(at, 1)[0]!.answer : matchingEntries(collections, needle);
  answers.unshift({ needle, answer });
  answers.length = Math.min(answers.length, ANSWERS_KEPT);
  return answer;
}

function matchingEntries(collections: ContentCollection[], needle: string): ContentCollection[] {
  const result: ContentCollection[] = [];
  for (const collection of collections) {
    if (collection.name.toLowerCase().includes(needle)) {
      result.push(collection);
      continue;
    }
    const lowered = loweredNames(collection.files);
    const files = collection.files.filter((_file, index) => (lowered[index] as string).includes(needle));
    if (files.length > 0) result.push({ ...collection, files });
  }
  return result;
}

// Entries without a cached status count as published.
export function filterByDraft(
  collections: ContentCollection[],
  filter: SidebarFilter,
  statuses: ReadonlyMap<string, EntryStatus>,
): ContentCollection[] {
  if (filter === 'all') return collections;
  const wantDrafts = filter === 'drafts';
  const result: ContentCollection[] = [];
  for (const collection of collections) {
    const files = collection.files.filter((file) => (statuses.get(file.path)?.isDraft === true) === wantDrafts);
    if (files.length > 0) result.push({ ...collection, files });
  }
  return result;
}

export function visibleCollections(
  collections: ContentCollection[],
  query: string,
  filter: SidebarFilter,
  statuses: ReadonlyMap<string, EntryStatus>,
): ContentCollection[] {
  return filterByDraft(filterByQuery(collections, query), filter, statuses);
}

// While a query is typed every collection it leaves is opened; the marks outlive the query.
export function openedByQuery(
  openCols: Record<string, boolean>,
  collections: ContentCollection[],
  query: string,
): Record<string, boolean> {
  if (query.trim() === '') return openCols;
  const missing = filterByQuery(collections, query).filter((c) => openCols[c.name] !== true);
  if (missing.length === 0) return openCols;
  const next = { ...openCols };
  for (const collection of missing) next[collection.name] = true;
  return next;
}

// "Blog posts" for "blog-posts": every word with its first letter in upper case.
export function collectionTitle(name: string): string {
  return name.replace(/(^|[\s_-])(\p{L})/gu, (_m, sep: string, letter: string) => sep + letter.toUpperCase());
}

export type Rect = { top: number; right: number; bottom: number };
export type MenuPlacement = { left: number; top?: number; bottom?: number };

const FILE_MENU_WIDTH = 160;

// The file menu hangs from its "…" button: above it unless the button is near the top.
export function fileMenuPlacement(button: Rect, windowWidth: number, windowHeight: number): MenuPlacement {
  const left = Math.min(Math.max(button.right - FILE_MENU_WIDTH, 8), windowWidth - FILE_MENU_WIDTH - 8);
  if (button.top > 140) return { left, bottom: windowHeight - button.top + 4 };
  return { left, top: button.bottom + 4 };
}

const APP_MENU_WIDTH = 260;

// The app menu opens upwards from the sidebar footer and downwards from the header.
export function appMenuPlacement(
  button: Rect,
  upwards: boolean,
  windowWidth: number,
  windowHeight: number,
): MenuPlacement {
  const left = Math.min(Math.max(button.right - APP_MENU_WIDTH, 8), windowWidth - APP_MENU_WIDTH - 8);
  return upwards ? { left, bottom: windowHeight - button.top + 4 } : { left, top: button.bottom + 4 };
}

// The second line of an entry's tooltip: "Draft", "Missing: …" or both, or nothing.
export function entryStatusText(status: EntryStatus | undefined, label: (name: string) => string): string {
  if (!status) return '';
  const parts: string[] = [];
  if (status.isDraft) parts.push('Draft');
  if (status.missingFields.length > 0) parts.push(`Missing: ${status.missingFields.map(label).join(', ')}`);
  return parts.join(' · ');
}

export function entryTooltip(path: string, status: EntryStatus | undefined, label: (name: string) => string): string {
  const text = entryStatusText(status, label);
  return text === '' ? path : `${path}\n${text}`;
}
