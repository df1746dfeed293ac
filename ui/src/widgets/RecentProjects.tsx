import { FolderOpen } from 'lucide-react';

// The recently opened project folders, newest first, each a button that opens it.
export function RecentProjects({ recent, onOpen }: { recent: string[]; onOpen: (root: string) => void }) {
  if (recent.length === 0) return null;
  return (
    <div className="recent">
      <h3 className="recent__heading">Recent</h3>
      {recent.map((root) => (
        <button key={root} type="button" className="recent__item" title={root} onClick={() => onOpen(root)}>
          <FolderOpen size={14} aria-hidden />
          <span className="recent__path">{root}</span>
        </button>
      ))}
    </div>
  );
}
