// What the entry dialogs do once confirmed. Each action throws the command's error text; the
// dialog then shows it and stays open.
import { invoke } from '../lib/bridge';
import { composeDocument } from '../lib/document';
import { deleteCollectionText, duplicateFrontmatterData, duplicatePath, newEntryPath, renamedPath } from '../lib/entryPaths';
import { parseFrontmatter, serializeFrontmatter } from '../lib/frontmatter';
import { newEntryExtension, normalizeCollectionName } from '../lib/names';
import { defaultValues, schemaForPath, todayUtc, type SchemaMap } from '../lib/schema';
import type { ContentCollection } from '../lib/sidebar';
import type { ShowToast } from '../widgets/useToasts';

export type EntryDialogMode =
  | { kind: 'create-collection' }
  // folder: a folder inside the collection, by its path from the content root; none for the top.
  | { kind: 'create'; collection: string; folder?: string }
  | { kind: 'duplicate'; path: string; name: string }
  | { kind: 'rename'; path: string; name: string }
  | { kind: 'delete'; path: string; name: string }
  | { kind: 'delete-collection'; collection: string; count: number };

export type EntryActionHost = {
  projectRoot: string;
  collections: ContentCollection[];
  schema: SchemaMap | null;
  selectedPath: string | null;
  refreshListing: () => Promise<void>;
  refreshListingAndGit: () => Promise<void>;
  openCollection: (name: string) => void;
  openEntry: (path: string) => Promise<void>;
  flushAutosave: () => Promise<void>;
  cancelAutosave: () => void;
  clearEntry: () => void;
  dropStatus: (path: string) => void;
  showToast: ShowToast;
  setDialog: (mode: EntryDialogMode | null) => void;
};

export type DialogFields = { name: string; slug: string };

export async function createCollection(host: EntryActionHost, fields: DialogFields): Promise<void> {
  const name = normalizeCollectionName(fields.name);
  if (name === '') return;
  await invoke('create_content_collection', { projectRoot: host.projectRoot, collectionName: name });
  await host.refreshListing();
  host.openCollection(name);
  host.showToast('success', `Collection "${name}" created.`);
  host.setDialog({ kind: 'create', collection: name });
}

export async function createEntry(
  host: EntryActionHost,
  collection: string,
  folder: string,
  fields: DialogFields,
): Promise<void> {
  const title = fields.name.trim();
  if (title === '' || fields.slug.trim() === '') return;
  const path = newEntryPath(folder, title, fields.slug, extensionFor(host.collections, collection));
  const defaults = defaultValues(schemaForPath(host.schema, path), todayUtc(new Date()));
  const frontmatter = serializeFrontmatter({ ...defaults, title }, '');
  await invoke('create_content_file', {
    projectRoot: host.projectRoot,
    relativePath: path,
    content: composeDocument(frontmatter, ''),
  });
  await host.refreshListingAndGit();
  host.setDialog(null);
  await host.openEntry(path);
}

export function extensionFor(collections: ContentCollection[], collection: string): '.md' | '.mdx' {
  const files = collections.find((c) => c.name === collection)?.files ?? [];
  return newEntryExtension(files.map((file) => file.path));
}

export async function duplicateEntry(host: EntryActionHost, source: string, slugText: string): Promise<void> {
  if (slugText.trim() === '') return;
  const target = duplicatePath(source, slugText);
  const parts = await invoke('read_content_file', { projectRoot: host.projectRoot, relativePath: source });
  const parsed = parseFrontmatter(parts.frontmatter);
  const frontmatter = parsed.ok
    ? serializeFrontmatter(duplicateFrontmatterData(parsed.data, todayUtc(new Date())), parts.frontmatter)
    : parts.frontmatter;
  await invoke('create_content_file', {
    projectRoot: host.projectRoot,
    relativePath: target,
    content: composeDocument(frontmatter, parts.body),
  });
  await host.refreshListingAndGit();
  host.dropStatus(target);
  host.setDialog(null);
  await host.openEntry(target);
  host.showToast('success', 'Duplicated file.');
}

export async function renameEntry(host: EntryActionHost, source: string, typed: string): Promise<void> {
  const target = renamedPath(source, typed);
  if (target === null) return;
  await host.flushAutosave();
  await invoke('rename_content_file', { projectRoot: host.projectRoot, fromPath: source, toPath: target });
  await host.refreshListingAndGit();
  host.setDialog(null);
  if (host.selectedPath === source) await host.openEntry(target);
}

export async function deleteEntry(host: EntryActionHost, path: string): Promise<void> {
  const wasOpen = host.selectedPath === path;
  if (wasOpen) host.cancelAutosave();
  await invoke('delete_content_file', { projectRoot: host.projectRoot, relativePath: path });
  if (wasOpen) host.clearEntry();
  await host.refreshListingAndGit();
  host.setDialog(null);
  host.showToast('success', 'Moved to Trash. You can restore from the Trash menu.');
}

export async function deleteCollection(host: EntryActionHost, collection: string): Promise<void> {
  const holdsOpen = host.selectedPath?.startsWith(`${collection}/`) === true;
  if (holdsOpen) host.cancelAutosave();
  await invoke('delete_content_collection', { projectRoot: host.projectRoot, collectionName: collection });
  if (holdsOpen) host.clearEntry();
  await host.refreshListingAndGit();
  host.setDialog(null);
  host.showToast('success', 'Collection removed. Files were moved to Trash.');
}

export { deleteCollectionText };
