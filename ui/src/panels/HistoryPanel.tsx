// "File history": the saved snapshots of the entry that was open when the panel opened.
import { useEffect, useEffectEvent, useRef, useState } from 'react';
import { invoke } from '../lib/bridge';
import { friendlyMessage } from '../lib/friendlyMessage';
import type { ConfirmRequest } from '../widgets/ConfirmDialog';
import { Modal } from '../widgets/Modal';
import type { ShowToast } from '../widgets/useToasts';
import { NO_HISTORY_TEXT, snapshotCountText, snapshotExcerpt, versionSizeText, type HistoryVersion } from './snapshot';
import './panels.css';

type HistoryPanelProps = {
  projectRoot: string;
  entryPath: string;
  showToast: ShowToast;
  confirm: (request: ConfirmRequest) => void;
  // Takes the snapshot's full text; the caller splits it, loads it and reports.
  loadSnapshot: (text: string) => void;
  onClose: () => void;
};

type ShownSnapshot = { timestamp: number; text: string };

export function HistoryPanel({ projectRoot, entryPath, showToast, confirm, loadSnapshot, onClose }: HistoryPanelProps) {
  // The list belongs to the entry open at opening, whatever is opened while the panel shows.
  const [target] = useState(() => ({ projectRoot, relativePath: entryPath }));
  const [versions, setVersions] = useState<HistoryVersion[]>([]);
  const [shown, setShown] = useState<ShownSnapshot | null>(null);
  // Only the latest read may show; clearing also outdates reads in flight.
  const readSeq = useRef(0);

  // A listing failure shows the core's own text.
  const listingFailed = useEffectEvent((error: unknown) => showToast('error', String(error)));
  useEffect(() => {
    let live = true;
    invoke('list_file_history', target).then(
      (answer) => {
        if (live) setVersions(Array.isArray(answer) ? answer : []);
      },
      (error: unknown) => listingFailed(error),
    );
    return () => {
      live = false;
    };
    // Listed once per opening.
  }, [target]);

  const read = async (timestamp: number) => {
    const seq = ++readSeq.current;
    try {
      const text = await invoke('read_file_history', { ...target, timestamp });
      if (seq === readSeq.current) setShown({ timestamp, text: String(text) });
    } catch (error) {
      showToast('error', friendlyMessage(error));
    }
  };

  const clear = async () => {
    try {
      await invoke('clear_file_history', target);
    } catch (error) {
      showToast('error', friendlyMessage(error));
      return;
    }
    readSeq.current += 1;
    setVersions([]);
    setShown(null);
    showToast('success', 'History cleared for this file.');
  };

  const askToClear = () =>
    confirm({
      title: 'Clear file history',
      message: 'Clear all history for this file?',
      confirmLabel: 'Clear history',
      action: () => void clear(),
    });

  const close = () => {
    setShown(null);
    onClose();
  };

  const excerpt = shown ? snapshotExcerpt(shown.text) : null;

  return (
    <Modal title="File history" onClose={close} className="modal--wide tool-panel tool-panel--rows history-panel">
      <span className="tool-panel__aside tool-panel__count">{snapshotCountText(versions.length)}</span>
      <div className="tool-panel__body">
        {versions.length === 0 ? (
          <p className="modal__text modal__text--muted">{NO_HISTORY_TEXT}</p>
        ) : (
          <ul className="history-panel__list">
            {versions.map((version) => (
              <li key={version.timestamp}>
                <button
                  type="button"
                  className="history-version"
                  aria-pressed={shown?.timestamp === version.timestamp}
                  onClick={() => void read(version.timestamp)}
                >
                  <span className="tool-panel__mono">{new Date(version.timestamp).toLocaleString()}</span>{' '}
                  <span className="history-version__size">{versionSizeText(version.size)}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
        {shown && excerpt && (
          <div className="history-snapshot">
            <button type="button" className="button tool-panel__small" onClick={() => loadSnapshot(shown.text)}>
              Load this snapshot into editor
            </button>
            <pre className="history-snapshot__text">
              {excerpt.shown}
              {excerpt.cut && '\n…'}
            </pre>
          </div>
        )}
      </div>
      <div className="modal__actions">
        <button type="button" className="button" onClick={askToClear}>
          Clear file history
        </button>
        <button type="button" className="button" onClick={close}>
          Close
        </button>
      </div>
    </Modal>
  );
}
