// Browser mode has no native folder picker: the folder is typed, or taken from the recent list.
import { FolderOpen } from 'lucide-react';
import { useState } from 'react';
import { Modal } from './Modal';

type Props = { recent: string[]; onOpen: (root: string) => void; onClose: () => void };

export function OpenProjectDialog({ recent, onOpen, onClose }: Props) {
  const [path, setPath] = useState('');
  const chosen = path.trim();
  const open = (root: string) => {
    onClose();
    onOpen(root);
  };
  return (
    <Modal title="Open project" onClose={onClose} className="modal--wide">
      <label className="field">
        <span className="field__label">Project folder</span>
        <input
          className="input"
          autoFocus
          value={path}
          placeholder="/home/me/my-site"
          spellCheck={false}
          onChange={(event) => setPath(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && chosen !== '') open(chosen);
          }}
        />
      </label>
      {recent.length > 0 && (
        <div className="recent">
          <h3 className="recent__heading">Recent</h3>
          {recent.map((root) => (
            <button key={root} type="button" className="recent__item" title={root} onClick={() => open(root)}>
              <FolderOpen size={14} aria-hidden />
              <span className="recent__path">{root}</span>
            </button>
          ))}
        </div>
      )}
      <div className="modal__actions">
        <button type="button" className="button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="button button--primary" disabled={chosen === ''} onClick={() => open(chosen)}>
          Open
        </button>
      </div>
    </Modal>
  );
}
