// The left column: quick search, the draft filter, the collections, or the open-a-project
// prompt with the recent projects.
import { FolderPlus, PanelLeftClose, Search } from 'lucide-react';
import type { ReactNode } from 'react';
import type { ContentCollection, EntryStatus, SidebarFilter } from '../lib/sidebar';
import { RecentProjects } from '../widgets/RecentProjects';
import { CollectionTree } from './CollectionTree';
import type { EntryDialogMode } from './entryActions';

type Props = {
  open: boolean;
  projectRoot: string | null;
  collections: ContentCollection[];
  visible: ContentCollection[];
  loading: boolean;
  filter: SidebarFilter;
  query: string;
  openCols: Record<string, boolean>;
  openFolders: Record<string, boolean>;
  statuses: ReadonlyMap<string, EntryStatus>;
  scanning: boolean;
  selectedPath: string | null;
  recent: string[];
  appMenu: ReactNode;
  onHide: () => void;
  onFilter: (filter: SidebarFilter) => void;
  onToggleCollection: (name: string) => void;
  onToggleFolder: (path: string) => void;
  onOpenEntry: (path: string) => void;
  onOpenProject: (root: string) => void;
  onQuickSearch: () => void;
  onDialog: (mode: EntryDialogMode) => void;
};

const FILTERS: Array<[SidebarFilter, string]> = [
  ['all', 'All'],
  ['drafts', 'Drafts'],
  ['published', 'Published'],
];

function Messages(props: Props) {
  const query = props.query.trim();
  if (!props.projectRoot) {
    return (
      <div className="sidebar__message">
        <p>Open an Astro project folder to begin.</p>
        <RecentProjects recent={props.recent} onOpen={props.onOpenProject} />
      </div>
    );
  }
  if (props.loading && props.collections.length === 0) return <p className="sidebar__message">Loading…</p>;
  if (props.collections.length === 0 && query === '') {
    return (
      <div className="sidebar__message">
        <p>
          No collections yet. Collections are folders in <code>src/content</code> that hold your posts, or the
          collections your site declares in <code>src/content.config.ts</code> — create your first one to start writing.
        </p>
        <button type="button" className="button button--primary" onClick={() => props.onDialog({ kind: 'create-collection' })}>
          Create your first collection
        </button>
      </div>
    );
  }
  if (query !== '' && props.visible.length === 0) return <p className="sidebar__message">{`No matches for "${query}".`}</p>;
  if (query === '' && props.visible.length === 0 && props.filter !== 'all') {
    return <p className="sidebar__message">{props.filter === 'drafts' ? 'No drafts.' : 'No published posts.'}</p>;
  }
  return null;
}

export function Sidebar(props: Props) {
  return (
    <aside className={`sidebar ${props.open ? '' : 'sidebar--hidden'}`} inert={!props.open} aria-hidden={!props.open}>
      <div className="sidebar__strip drag-region">
        <button type="button" className="icon-button no-drag" title="Hide sidebar" aria-label="Hide sidebar" onClick={props.onHide}>
          <PanelLeftClose size={16} aria-hidden />
        </button>
      </div>
      <div className="sidebar__body">
        <button
          type="button"
          className="quick-search-button"
          aria-label="Search files"
          title="Search files (F)"
          disabled={!props.projectRoot}
          onClick={props.onQuickSearch}
        >
          <Search size={14} aria-hidden />
          <span>Search</span>
          <kbd className="kbd">F</kbd>
        </button>
        {props.projectRoot && props.collections.length > 0 && (
          <div className="filters" role="group" aria-label="Filter entries">
            {FILTERS.map(([value, label]) => (
              <button
                key={value}
                type="button"
                className={`filters__button ${props.filter === value ? 'filters__button--on' : ''}`}
                aria-pressed={props.filter === value}
                onClick={() => props.onFilter(value)}
              >
                {label}
              </button>
            ))}
          </div>
        )}
        <Messages {...props} />
        <CollectionTree
          collections={props.visible}
          allCollections={props.collections}
          openCols={props.openCols}
          openFolders={props.openFolders}
          query={props.query}
          statuses={props.statuses}
          selectedPath={props.selectedPath}
          scanning={props.scanning}
          onToggle={props.onToggleCollection}
          onToggleFolder={props.onToggleFolder}
          onOpenEntry={props.onOpenEntry}
          onDialog={props.onDialog}
        />
      </div>
      <div className="sidebar__footer">
        {props.projectRoot ? (
          <button type="button" className="footer-button" onClick={() => props.onDialog({ kind: 'create-collection' })}>
            <FolderPlus size={14} aria-hidden />
            New collection
          </button>
        ) : (
          <span />
        )}
        {props.appMenu}
      </div>
    </aside>
  );
}
