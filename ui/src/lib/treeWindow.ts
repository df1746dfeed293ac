// Which rows of a collection's tree are built: only those near the visible part of the sidebar.
// A site may list ten thousand entries; the rows outside the window become spacers of the same
// height, so the scroll bar and every built row keep their true place. Pure functions over the
// tree, the window and the row heights.
import type { TreeFolder, TreeNode } from './entryTree';

export type RowHeights = {
  // The height of a folder's own row or of an entry's row, measured or estimated.
  folder: (path: string) => number;
  entry: (path: string) => number;
};

// A span of the tree's height, in pixels from the top of the tree.
export type Span = { top: number; bottom: number };

export type WindowItem =
  | { kind: 'spacer'; key: string; height: number }
  | { kind: 'entry'; node: Extract<TreeNode, { kind: 'entry' }> }
  | { kind: 'folder'; node: TreeFolder; open: boolean; items: WindowItem[] };

export type FolderOpen = (path: string) => boolean;

// Folders already summed, so that laying out a big tree sums each folder once.
export type KnownHeights = Map<TreeFolder, number>;

// The height of a node with everything shown below it.
export function nodeHeight(node: TreeNode, heights: RowHeights, isOpen: FolderOpen, known?: KnownHeights): number {
  if (node.kind === 'entry') return heights.entry(node.file.path);
  const summed = known?.get(node);
  if (summed !== undefined) return summed;
  let height = heights.folder(node.path);
  if (isOpen(node.path)) for (const child of node.children) height += nodeHeight(child, heights, isOpen, known);
  known?.set(node, height);
  return height;
}

// The items to build for `nodes`, laid from `top` down: nodes that touch `span` are built (a
// folder with its own row and, if open, its children windowed the same way), runs of the
// others become one spacer each.
export function windowedNodes(
  nodes: readonly TreeNode[],
  top: number,
  span: Span,
  heights: RowHeights,
  isOpen: FolderOpen,
  known: KnownHeights = new Map(),
): WindowItem[] {
  const items: WindowItem[] = [];
  let skipped = 0;
  let y = top;
  const flushSpacer = (beforeKey: string) => {
    if (skipped > 0) items.push({ kind: 'spacer', key: `before:${beforeKey}`, height: skipped });
    skipped = 0;
  };
  for (const node of nodes) {
    const height = nodeHeight(node, heights, isOpen, known);
    const touches = y < span.bottom && y + height > span.top;
    if (!touches) {
      skipped += height;
    } else if (node.kind === 'entry') {
      flushSpacer(node.file.path);
      items.push({ kind: 'entry', node });
    } else {
      flushSpacer(node.path);
      const open = isOpen(node.path);
      const childTop = y + heights.folder(node.path);
      items.push({ kind: 'folder', node, open, items: open ? windowedNodes(node.children, childTop, span, heights, isOpen, known) : [] });
    }
    y += height;
  }
  flushSpacer('end');
  return items;
}
