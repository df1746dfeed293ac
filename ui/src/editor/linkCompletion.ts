// Link completion in the body: when the cursor is in a link target, offer the other entries.
import type { ContentCollection } from '../lib/sidebar';

// Where the typed query starts within `textBeforeCursor` (the line up to the cursor), or null
// when the cursor is not in a link target. Of "](" and "[[", the one nearest the cursor wins.
export function linkQuery(textBeforeCursor: string): { from: number } | null {
  const openers: Array<[string, string]> = [
    ['](', ')'],
    ['[[', ']'],
  ];
  let from: number | null = null;
  for (const [opener, closer] of openers) {
    const at = textBeforeCursor.lastIndexOf(opener);
    if (at === -1) continue;
    const start = at + opener.length;
    if (textBeforeCursor.includes(closer, start)) continue;
    if (from === null || start > from) from = start;
  }
  return from === null ? null : { from };
}

export type LinkOption = { label: string; detail: string; apply: string };

// Entries link by their route: the collection (the path's first folder) and the file name
// without its Markdown extension.
export function linkOptions(collections: readonly ContentCollection[], openPath: string | null): LinkOption[] {
  const options: LinkOption[] = [];
  for (const collection of collections) {
    for (const file of collection.files) {
      if (file.path === openPath) continue;
      const folder = file.path.split('/')[0] ?? '';
      const slug = file.name.replace(/\.mdx?$/i, '');
      options.push({ label: file.name, detail: file.path, apply: `/${folder}/${slug}` });
    }
  }
  // Code-unit order: the same on every machine, whatever the locale.
  return options.sort((a, b) => (a.detail < b.detail ? -1 : a.detail > b.detail ? 1 : 0));
}
