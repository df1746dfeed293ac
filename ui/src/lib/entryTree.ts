// The folders inside a collection, built from the flat listing the core sends, and which of
// them are open. Pure functions over the listing and the view's marks.
import type { ContentFile } from './sidebar';

export type TreeEntry = { kind: 'entry'; file: ContentFile };
export type TreeFolder = {
  kind: 'folder';
  name: string;
  // From the content root, like entry paths: "docs/en/guides".
  path: string;
  // Entries at any depth below it.
  count: number;
  children: TreeNode[];
};
export type TreeNode = TreeFolder | TreeEntry;

// A collection's entries as folders and files. Nothing is sorted here: each folder sits where its
// first entry comes in the listing, so a walk of the tree meets the entries in the listing's
// order (the core's byte order keeps a folder's entries together). One pass, a map of the
// folders made so far; a run of entries in one folder (the usual case) looks its folders up
// once, as the tree is rebuilt at every key typed in a search over thousands of entries.
export function entryTree(collection: string, files: readonly ContentFile[]): TreeNode[] {
  const top: TreeNode[] = [];
  const folders = new Map<string, TreeFolder>();
  const prefix = `${collection}/`;
  let runFolder: string | null = null;
  let runChain: TreeFolder[] = [];
  let runChildren = top;
  for (const file of files) {
    const inside = file.path.startsWith(prefix) ? file.path.slice(prefix.length) : file.path;
    const folder = inside.slice(0, Math.max(inside.lastIndexOf('/'), 0));
    if (folder !== runFolder) {
      runFolder = folder;
      runChain = [];
      runChildren = top;
      let path = collection;
      for (const piece of folder.split('/')) {
        if (piece === '') continue;
        path = `${path}/${piece}`;
        let made = folders.get(path);
        if (!made) {
          made = { kind: 'folder', name: piece, path, count: 0, children: [] };
          folders.set(path, made);
          runChildren.push(made);
        }
        runChain.push(made);
        runChildren = made.children;
      }
    }
    for (const made of runChain) made.count += 1;
    runChildren.push({ kind: 'entry', file });
  }
  return top;
}

// The tree of an open collection, built once per listing (or per filtered listing): a closed
// collection never has one built, and opening or closing another rebuilds nothing.
const builtTrees = new WeakMap<readonly ContentFile[], TreeNode[]>();
export function collectionTree(collection: string, files: readonly ContentFile[]): TreeNode[] {
  let tree = builtTrees.get(files);
  if (tree === undefined) {
    tree = entryTree(collection, files);
    builtTrees.set(files, tree);
  }
  return tree;
}

// The part of a built tree that holds the entries kept, in the same order: a query cuts the tree
// of the whole listing instead of building one from its paths again. Entry nodes are the
// tree's own; folders left without entries drop out and the others count what they keep.
export function keptTree(tree: readonly TreeNode[], kept: ReadonlySet<ContentFile>): TreeNode[] {
  const result: TreeNode[] = [];
  for (const node of tree) {
    if (node.kind === 'entry') {
      if (kept.has(node.file)) result.push(node);
      continue;
    }
    const children = keptTree(node.children, kept);
    if (children.length === 0) continue;
    let count = 0;
    for (const child of children) count += child.kind === 'entry' ? 1 : child.count;
    result.push({ ...node, count, children });
  }
  return result;
}

// The tree of a collection as a query leaves it (`files`, part of the listing's `all`).
const keptTrees = new WeakMap<readonly ContentFile[], TreeNode[]>();
export function filteredCollectionTree(collection: string, all: readonly ContentFile[], files: readonly ContentFile[]): TreeNode[] {
  if (files === all) return collectionTree(collection, all);
  let tree = keptTrees.get(files);
  if (tree === undefined) {
    tree = keptTree(collectionTree(collection, all), new Set(files));
    keptTrees.set(files, tree);
  }
  return tree;
}

// The folders an entry sits in below its collection, outermost first:
// "docs/en/guides/deploy.mdx" gives "docs/en" and "docs/en/guides".
export function foldersOnPath(entryPath: string): string[] {
  const pieces = entryPath.split('/').filter((piece) => piece !== '');
  const folders: string[] = [];
  for (let end = 2; end < pieces.length; end += 1) folders.push(pieces.slice(0, end).join('/'));
  return folders;
}

// Folders start open; only a closing mark closes one. While a query is typed every folder it
// leaves shows open, and the marks come back when it is cleared. Answers the test for a
// folder's path (asked for every folder of a big tree, so the query is looked at once).
export function folderOpenTest(openFolders: Record<string, boolean>, query: string): (path: string) => boolean {
  if (query.trim() !== '') return () => true;
  return (path) => openFolders[path] !== false;
}

// A jump to an entry opens its collection and every folder on its path, so the sidebar shows
// it. Marks that need no change come back as the same object: nothing is rewritten then.
export function withCollectionOpen(openCols: Record<string, boolean>, entryPath: string): Record<string, boolean> {
  const pieces = entryPath.split('/').filter((piece) => piece !== '');
  const collection = pieces[0];
  if (pieces.length < 2 || collection === undefined || openCols[collection] === true) return openCols;
  return { ...openCols, [collection]: true };
}

export function withFoldersOpen(openFolders: Record<string, boolean>, entryPath: string): Record<string, boolean> {
  const closed = foldersOnPath(entryPath).filter((folder) => openFolders[folder] === false);
  if (closed.length === 0) return openFolders;
  const next = { ...openFolders };
  for (const folder of closed) next[folder] = true;
  return next;
}
