// Where the system's pickers are missing (browser mode), a path is typed instead.
import { useState, type ReactNode } from 'react';
import { Modal } from './Modal';

type Props = {
  title: string;
  label: string;
  placeholder: string;
  confirmLabel: string;
  onCancel: () => void;
  onConfirm: (path: string) => void;
  children?: ReactNode;
};

export function PathDialog({ title, label, placeholder, confirmLabel, onCancel, onConfirm, children }: Props) {
  const [path, setPath] = useState('');
  const chosen = path.trim();
  return (
    <Modal title={title} onClose={onCancel} className="modal--wide">
      <label className="field">
        <span className="field__label">{label}</span>
        <input
          className="input"
          autoFocus
          spellCheck={false}
          placeholder={placeholder}
          value={path}
          onChange={(event) => setPath(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && chosen !== '') onConfirm(chosen);
          }}
        />
      </label>
      {children}
      <div className="modal__actions">
        <button type="button" className="button" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="button button--primary" disabled={chosen === ''} onClick={() => onConfirm(chosen)}>
          {confirmLabel}
        </button>
      </div>
    </Modal>
  );
}
