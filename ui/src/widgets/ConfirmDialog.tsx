import { Modal } from './Modal';

export type ConfirmRequest = {
  title: string;
  message: string;
  confirmLabel: string;
  action: () => void;
  // Called when the dialog closes any other way (Cancel, the backdrop, Escape).
  cancelled?: () => void;
};

// The shared confirmation: the confirm button is destructive, "Cancel" only closes.
export function ConfirmDialog({ request, onClose }: { request: ConfirmRequest; onClose: () => void }) {
  const cancel = () => {
    onClose();
    request.cancelled?.();
  };
  return (
    <Modal title={request.title} onClose={cancel}>
      <p className="modal__text">{request.message}</p>
      <div className="modal__actions">
        <button type="button" className="button" onClick={cancel}>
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
