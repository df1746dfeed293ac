// Browser mode has no file picker of the system: the picture's path is typed instead.
import { useState } from 'react';
import { Modal } from '../shell/Modal';

type Props = { onCancel: () => void; onContinue: (path: string) => void };

export function SourcePathDialog({ onCancel, onContinue }: Props) {
  const [path, setPath] = useState('');
  const chosen = path.trim();
  return (
    <Modal title="Choose image" onClose={onCancel} className="modal--wide">
      <label className="field">
        <span className="field__label">Image file path</span>
        <input
          className="input"
          autoFocus
          spellCheck={false}
          placeholder="/home/me/Pictures/cover.jpg"
          value={path}
          onChange={(event) => setPath(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && chosen !== '') onContinue(chosen);
          }}
        />
      </label>
      <div className="modal__actions">
        <button type="button" className="button" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="button button--primary" disabled={chosen === ''} onClick={() => onContinue(chosen)}>
          Continue
        </button>
      </div>
    </Modal>
  );
}
