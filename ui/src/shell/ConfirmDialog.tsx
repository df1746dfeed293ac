import { Modal } from './Modal';

export type ConfirmRequest = { title: string; message: string; confirmLabel: string; action: () => void };

// The shared confirmation: the confirm button is destructive, "Cancel" only closes.
export function ConfirmDialog({ request, onClose }: { request: ConfirmRequest; onClose: () => void }) {
  return (
    <Modal title={request.title} onClose={onClose}>
      <p className="modal__text">{request.message}</p>
      <div className="modal__actions">
        <button type="button" className="button" onClick={onClose}>
          Cancel
        </button>
        <button
          type="button"
          className="button button--destructive"
          onClick={() => {
            onClose();
            request.action();
          }}
        >
          {request.confirmLabel}
        </button>
      </div>
    </Modal>
  );
}
