// Where the entry dialogs put files, and what their preview lines say.
import { slugify } from './names';

export function fileExtensionOf(path: string): '.md' | '.mdx' {
  return path.toLowerCase().endsWith('.mdx') ? '.mdx' : '.md';
}

export function folderOf(path: string): string {
  const slash = path.lastIndexOf('/');
  return slash < 0 ? '' : path.slice(0, slash + 1);
}

export function fileNameOf(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

export function stripEntryExtension(name: string): string {
  return name.replace(/\.(md|mdx|markdown)$/i, '');
}

// The new entry: `<folder>/<slug><extension>`, the folder a collection or a folder inside one,
// the slug from the slug field or else the title (a slug never holds a "/").
export function newEntryPath(folder: string, title: string, slug: string, extension: string): string {
  const source = slug.trim() === '' ? title.trim() : slug.trim();
  return `${folder}/${slugify(source)}${extension}`;
}

// A copy sits beside its source, in the same folder, with the source's extension.
export function duplicatePath(sourcePath: string, slugText: string): string {
  return `${folderOf(sourcePath)}${slugify(slugText.trim())}${fileExtensionOf(sourcePath)}`;
}

export function duplicatePreview(sourcePath: string, slugText: string): string {
  const slug = slugText.trim() === '' ? '…' : slugify(slugText.trim());
  return `${folderOf(sourcePath)}${slug}${fileExtensionOf(sourcePath)}`;
}

export function duplicateSlugSuggestion(fileName: string): string {
  return `${stripEntryExtension(fileName)}-copy`;
}

// Renaming keeps the folder. A typed ".md"/".mdx" ending (any case) is the new extension;
// otherwise the source keeps its own. Null when no name is left.
export function renamedPath(sourcePath: string, typed: string): string | null {
  const text = typed.trim();
  const ending = /\.(mdx?)$/i.exec(text);
  let name = text;
  let extension: string;
  if (ending) {
    extension = ending[0];
    name = text.slice(0, -extension.length);
  } else {
    const own = /\.(mdx?)$/i.exec(sourcePath);
    extension = own ? own[0] : '.md';
  }
  if (name === '') return null;
  return `${folderOf(sourcePath)}${name}${extension}`;
}

export function deleteCollectionText(collection: string, count: number): string {
  const moves = count === 0 ? '' : ` and moves ${count} file${count === 1 ? '' : 's'} to Trash`;
  return `This removes the ${collection} collection${moves}. You can restore from the Trash menu.`;
}

const DATE_KEYS = ['date', 'publishDate', 'pubDate', 'publishedAt'];

// The copy's frontmatter: "(copy)" after a title, today's date in the date keys it has, and a
// draft again if it says whether it is one.
export function duplicateFrontmatterData(data: Record<string, unknown>, today: string): Record<string, unknown> {
  const copy: Record<string, unknown> = { ...data };
  if (typeof copy.title === 'string' && copy.title.trim() !== '') copy.title = `${copy.title.trim()} (copy)`;
  for (const key of DATE_KEYS) if (key in copy) copy[key] = today;
  if ('draft' in copy) copy.draft = true;
  return copy;
}
