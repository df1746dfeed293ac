// Asks for the publish message, showing what will go out and what the checks found.
import { Modal } from '../widgets/Modal';
import { changedCountText } from './publishRules';
import type { PublishDialogState } from './usePublish';
import './publish.css';

type Props = { dialog: PublishDialogState; busy: boolean };

export function PublishDialog({ dialog, busy }: Props) {
  const { status, warnings, message } = dialog;
  const canPublish = !busy && message.trim() !== '';
  const publish = () => {
    if (canPublish) void dialog.publish();
  };
  return (
    <Modal title="Publish changes" onClose={dialog.close} className="modal--wide publish">
      {status.branch !== null && (
        <p className="modal__text publish__branch">
          Branch: <strong>{status.branch}</strong>
          {!status.hasRemote && <span className="publish__no-remote"> (no remote)</span>}
        </p>
      )}
      {status.changedFiles.length > 0 ? (
        <section className="publish__box publish__box--files" aria-label="Changed files">
          <h3 className="publish__heading">{changedCountText(status.changedFiles.length)}</h3>
          <ul className="publish__list">
            {status.changedFiles.map((line, index) => (
              <li key={`${index}:${line}`} className="publish__mono">
                {line}
              </li>
            ))}
          </ul>
        </section>
      ) : (
        <p className="modal__text--muted">No changes detected. Save your work first.</p>
      )}
      {warnings.length > 0 && (
        <section className="publish__box publish__box--warnings" aria-label="Warnings">
          <h3 className="publish__heading">Warnings (you can still publish)</h3>
          <ul className="publish__list">
            {warnings.map((issue, index) => (
              <li key={`${index}:${issue.path}:${issue.message}`}>
                <span className="publish__mono">{issue.path}</span> — {issue.message}
              </li>
            ))}
          </ul>
        </section>
      )}
      <label className="field">
        <span className="field__label">Publish message</span>
        <input
          className="input"
          autoFocus
          value={message}
          placeholder="Update content"
          onChange={(event) => dialog.setMessage(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
            event.preventDefault();
            publish();
          }}
        />
      </label>
      <div className="modal__actions">
        <button type="button" className="button" disabled={busy} onClick={dialog.close}>
          Cancel
        </button>
        <button type="button" className="button button--primary" disabled={!canPublish} onClick={publish}>
          {busy ? 'Working…' : 'Publish'}
        </button>
      </div>
    </Modal>
  );
}
