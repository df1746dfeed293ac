import { Modal } from '../widgets/Modal';
import type { AvailableUpdate } from './useUpdates';

type Props = {
  update: AvailableUpdate | null;
  appVersion: string | null;
  downloading: boolean;
  onLater: () => void;
  onDownload: () => void;
};

export function UpdateDialog({ update, appVersion, downloading, onLater, onDownload }: Props) {
  if (!update) {
    return (
      <Modal title="Check for updates" onClose={onLater}>
        <p className="modal__text">Checking for updates…</p>
      </Modal>
    );
  }
  return (
    <Modal title="Update available" onClose={onLater}>
      <p className="modal__text">
        Version <span className="update__version">{update.version}</span> is available.
        {appVersion !== null && ` You have v${appVersion}.`}
      </p>
      {update.notes !== '' && <div className="update__notes">{update.notes}</div>}
      <div className="modal__actions">
        <button type="button" className="button" disabled={downloading} onClick={onLater}>
          Later
        </button>
        <button type="button" className="button button--primary" disabled={downloading} onClick={onDownload}>
          {downloading ? 'Downloading…' : 'Download & restart'}
        </button>
      </div>
    </Modal>
  );
}
