// Shown when a save was refused because the file changed on disk since it was opened.
import { Modal } from '../widgets/Modal';

const SHOWN_CHARS = 12_000;

export function diskTextPreview(text: string): string {
  return text.length > SHOWN_CHARS ? `${text.slice(0, SHOWN_CHARS)}\n…` : text;
}

type Props = { diskText: string; onDismiss: () => void; onReload: () => void; onOverwrite: () => void };

export function FileChangedDialog({ diskText, onDismiss, onReload, onOverwrite }: Props) {
  return (
    <Modal title="File changed on disk" onClose={onDismiss} className="modal--wide">
      <p className="modal__text">
        Another app or Git updated this file while you were editing. Reload from disk, or overwrite the file with
        your version.
      </p>
      <pre className="disk-text">{diskTextPreview(diskText)}</pre>
      <div className="modal__actions">
        <button type="button" className="button" onClick={onDismiss}>
          Dismiss
        </button>
        <button type="button" className="button" onClick={onReload}>
          Reload from disk
        </button>
        <button type="button" className="button button--destructive" onClick={onOverwrite}>
          Overwrite with my version
        </button>
      </div>
    </Modal>
  );
}
