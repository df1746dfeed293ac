// Collection rows with their folders and entries, and the two action menus hanging from them.
import { File, Folder, FolderOpen, MoreHorizontal, Plus } from 'lucide-react';
import { memo, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { filteredCollectionTree, folderOpenTest, type TreeFolder } from '../lib/entryTree';
import { humanizeFieldName } from '../lib/labels';
import {
  collectionPlace,
  collectionTitle,
  entryTooltip,
  isReadOnlyCollection,
  fileMenuPlacement,
  type ContentCollection,
  type ContentFile,
  type EntryStatus,
  type MenuPlacement,
} from '../lib/sidebar';
import { loadEditors } from '../editor/editorModules';
import { nodeHeight, windowedNodes, type KnownHeights, type WindowItem } from '../lib/treeWindow';
import type { EntryDialogMode } from './entryActions';
import { useTreeWindow } from './useTreeWindow';

type Props = {
  collections: ContentCollection[];
  allCollections: ContentCollection[];
  openCols: Record<string, boolean>;
  openFolders: Record<string, boolean>;
  query: string;
  statuses: ReadonlyMap<string, EntryStatus>;
  selectedPath: string | null;
  // True while the statuses of the open collections are being read.
  scanning: boolean;
  onToggle: (name: string) => void;
  onToggleFolder: (path: string) => void;
  onOpenEntry: (path: string) => void;
  onDialog: (mode: EntryDialogMode) => void;
};

type FileMenu = { file: ContentFile; placement: MenuPlacement };

const warmUpEditors = () => void loadEditors().catch(() => undefined);

// Closes a floating menu on any mouse press outside it (and outside its own toggle button).
function useOutsidePress(active: boolean, close: () => void, ...keep: Array<{ current: HTMLElement | null }>) {
  useEffect(() => {
    if (!active) return undefined;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      if (keep.some((ref) => ref.current?.contains(target))) return;
      close();
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  });
}

export function CollectionTree(props: Props) {
  const [collectionMenu, setCollectionMenu] = useState<string | null>(null);
  const [fileMenu, setFileMenu] = useState<FileMenu | null>(null);
  const fileMenuRef = useRef<HTMLDivElement>(null);
  const fileButtonRef = useRef<HTMLElement | null>(null);
  const collectionMenuRef = useRef<HTMLDivElement>(null);
  useOutsidePress(fileMenu !== null, () => setFileMenu(null), fileMenuRef, fileButtonRef);
  useOutsidePress(collectionMenu !== null, () => setCollectionMenu(null), collectionMenuRef);

  const { treeRef, span, heights, measuredTimes } = useTreeWindow();

  const countIn = (name: string) => props.allCollections.find((c) => c.name === name)?.files.length ?? 0;

  const toggleFileMenu = (file: ContentFile, button: HTMLElement) => {
    if (fileMenu?.file.path === file.path) {
      setFileMenu(null);
      return;
    }
    fileButtonRef.current = button;
    const rect = button.getBoundingClientRect();
    setFileMenu({ file, placement: fileMenuPlacement(rect, window.innerWidth, window.innerHeight) });
  };

  const choose = (mode: EntryDialogMode) => {
    setFileMenu(null);
    setCollectionMenu(null);
    props.onDialog(mode);
  };

  // The same two callbacks for every entry row at every render, so a row re-renders only when
  // its own data changes: the root renders at every keystroke, and a site may list thousands.
  const latest = useRef({ onOpenEntry: props.onOpenEntry, toggleFileMenu });
  latest.current = { onOpenEntry: props.onOpenEntry, toggleFileMenu };
  const openEntry = useCallback((path: string) => latest.current.onOpenEntry(path), []);
  const openFileMenu = useCallback(
    (file: ContentFile, button: HTMLElement) => latest.current.toggleFileMenu(file, button),
    [],
  );

  const renderItems = (collection: string, items: WindowItem[]): ReactNode[] =>
    items.map((item) => {
      if (item.kind === 'spacer') return <div key={item.key} className="tree__spacer" style={{ height: item.height }} aria-hidden />;
      if (item.kind === 'folder') {
        const node = item.node;
        return (
          <FolderRow
            key={node.path}
            folder={node}
            open={item.open}
            onToggle={() => props.onToggleFolder(node.path)}
            onCreate={() => choose({ kind: 'create', collection, folder: node.path })}
          >
            {item.open && renderItems(collection, item.items)}
          </FolderRow>
        );
      }
      const file = item.node.file;
      return (
        <EntryRow
          key={file.path}
          file={file}
          status={props.statuses.get(file.path)}
          selected={props.selectedPath === file.path}
          menuOpen={fileMenu?.file.path === file.path}
          onOpen={openEntry}
          onMenu={openFileMenu}
        />
      );
    });

  // Collections are few and always built; an open one's rows are built near the visible part
  // only. Worked out again only when the rows, the window or a measured height change: the
  // root renders for many reasons (each key typed in the quick search, for one).
  const { openCols, openFolders, query, collections, allCollections } = props;
  const itemsOf = useMemo(() => {
    const open = folderOpenTest(openFolders, query);
    const items = new Map<string, WindowItem[]>();
    let collectionTop = 0;
    for (const collection of collections) {
      const rowsTop = collectionTop + heights.collection(collection.name);
      collectionTop = rowsTop;
      if (openCols[collection.name] !== true) {
        items.set(collection.name, []);
        continue;
      }
      const listed = allCollections.find((each) => each.name === collection.name)?.files ?? collection.files;
      const nodes = filteredCollectionTree(collection.name, listed, collection.files);
      const known: KnownHeights = new Map();
      collectionTop += nodes.reduce((sum, node) => sum + nodeHeight(node, heights, open, known), 0);
      items.set(collection.name, windowedNodes(nodes, rowsTop, span, heights, open, known));
    }
    return items;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `heights` is new at every render; `measuredTimes` says when what it answers changed
  }, [collections, allCollections, openCols, openFolders, query, span.top, span.bottom, measuredTimes]);
  return (
    <div
      className="tree"
      ref={treeRef}
      data-status-scan={props.scanning ? 'busy' : 'idle'}
      // A pointer or the focus coming to the entries is the moment to fetch the editors.
      onPointerEnter={warmUpEditors}
      onFocus={warmUpEditors}
    >
      {props.collections.map((collection) => {
        const open = props.openCols[collection.name] === true;
        const menuOpen = collectionMenu === collection.name;
        const items = itemsOf.get(collection.name) ?? [];
        const readOnly = isReadOnlyCollection(collection);
        return (
          <div key={collection.name} className="tree__collection" data-collection={collection.name}>
            <div className={`tree__row ${menuOpen ? 'tree__row--menu' : ''} ${readOnly ? 'tree__row--read-only' : ''}`} ref={menuOpen ? collectionMenuRef : undefined}>
              <button
                type="button"
                className="tree__toggle"
                aria-expanded={open}
                onClick={() => props.onToggle(collection.name)}
                title={readOnly ? collection.problem : collectionPlace(collection)}
              >
                {open ? <FolderOpen size={15} aria-hidden /> : <Folder size={15} aria-hidden />}
                <span className="tree__name">{collectionTitle(collection.name)}</span>
                <span className="tree__count">{collection.files.length}</span>
              </button>
              {!readOnly && (
                <span className="tree__hover-actions">
                  <NewPostButton place={collection.name} onClick={() => choose({ kind: 'create', collection: collection.name })} />
                  <button
                    type="button"
                    className="icon-button icon-button--small"
                    title="Collection actions"
                    aria-label="Collection actions"
                    aria-expanded={menuOpen}
                    onClick={() => setCollectionMenu(menuOpen ? null : collection.name)}
                  >
                    <MoreHorizontal size={14} aria-hidden />
                  </button>
                </span>
              )}
              {menuOpen && (
                <div className="menu menu--dropdown" role="menu">
                  <button type="button" role="menuitem" className="menu__item" onClick={() => choose({ kind: 'create', collection: collection.name })}>
                    New file
                  </button>
                  <button
                    type="button"
                    role="menuitem"
                    className="menu__item menu__item--destructive"
                    onClick={() =>
                      choose({ kind: 'delete-collection', collection: collection.name, count: countIn(collection.name) })
                    }
                  >
                    Delete collection
                  </button>
                </div>
              )}
            </div>
            <div className={`tree__entries ${open ? 'tree__entries--open' : ''}`} inert={!open} aria-hidden={!open}>
              <div className="tree__entries-inner">
                {readOnly && <p className="tree__note">{collection.problem}</p>}
                {renderItems(collection.name, items)}
              </div>
            </div>
          </div>
        );
      })}
      {fileMenu && (
        <div
          ref={fileMenuRef}
          className="menu menu--file"
          role="menu"
          style={{ left: fileMenu.placement.left, top: fileMenu.placement.top, bottom: fileMenu.placement.bottom }}
        >
          <button type="button" role="menuitem" className="menu__item" onClick={() => choose({ kind: 'duplicate', path: fileMenu.file.path, name: fileMenu.file.name })}>
            Duplicate
          </button>
          <button type="button" role="menuitem" className="menu__item" onClick={() => choose({ kind: 'rename', path: fileMenu.file.path, name: fileMenu.file.name })}>
            Rename
          </button>
          <button
            type="button"
            role="menuitem"
            className="menu__item menu__item--destructive"
            onClick={() => choose({ kind: 'delete', path: fileMenu.file.path, name: fileMenu.file.name })}
          >
            Delete
          </button>
        </div>
      )}
    </div>
  );
}

type FolderRowProps = {
  folder: TreeFolder;
  open: boolean;
  onToggle: () => void;
  onCreate: () => void;
  children: ReactNode;
};

// The "+" of a collection or folder row: a new post in that place.
function NewPostButton({ place, onClick }: { place: string; onClick: () => void }) {
  return (
    <button
      type="button"
      className="icon-button icon-button--small"
      title={`New post in ${place}`}
      aria-label={`New post in ${place}`}
      onClick={onClick}
    >
      <Plus size={14} aria-hidden />
    </button>
  );
}

// A folder inside a collection. A closed one leaves its rows out altogether (a large site has
// thousands), so its children are only built while it is open.
function FolderRow({ folder, open, onToggle, onCreate, children }: FolderRowProps) {
  return (
    <div className="tree__folder" data-folder={folder.path}>
      <div className="tree__row tree__row--folder">
        <button type="button" className="tree__folder-toggle" title={folder.path} aria-expanded={open} onClick={onToggle}>
          {open ? <FolderOpen size={14} aria-hidden /> : <Folder size={14} aria-hidden />}
          <span className="tree__name">{folder.name}</span>
          <span className="tree__count">{folder.count}</span>
        </button>
        <span className="tree__hover-actions">
          <NewPostButton place={folder.path} onClick={onCreate} />
        </span>
      </div>
      {open && <div className="tree__folder-entries">{children}</div>}
    </div>
  );
}

type EntryRowProps = {
  file: ContentFile;
  status: EntryStatus | undefined;
  selected: boolean;
  menuOpen: boolean;
  onOpen: (path: string) => void;
  onMenu: (file: ContentFile, button: HTMLElement) => void;
};

const EntryRow = memo(function EntryRow({ file, status, selected, menuOpen, onOpen, onMenu }: EntryRowProps) {
  const missing = (status?.missingFields.length ?? 0) > 0;
  return (
    <div className={`entry ${selected ? 'entry--selected' : ''}`} data-path={file.path}>
      <button
        type="button"
        className="entry__open"
        title={entryTooltip(file.path, status, humanizeFieldName)}
        aria-current={selected ? 'true' : undefined}
        onClick={() => onOpen(file.path)}
      >
        <File size={14} aria-hidden className="entry__icon" />
        {missing && <span className="entry__missing" aria-hidden />}
        <span className="entry__name">{file.name}</span>
        {status?.isDraft && <span className="badge">Draft</span>}
      </button>
      <button
        type="button"
        className={`icon-button icon-button--small entry__menu ${menuOpen ? 'entry__menu--open' : ''}`}
        title="File actions"
        aria-label="File actions"
        aria-expanded={menuOpen}
        onClick={(event) => onMenu(file, event.currentTarget)}
      >
        <MoreHorizontal size={14} aria-hidden />
      </button>
    </div>
  );
});
