// The Trash panel: deleted entries, each restorable, and emptying the trash for good.
import { useEffect, useEffectEvent, useRef, useState } from 'react';
import { invoke } from '../lib/bridge';
import { friendlyMessage } from '../lib/friendlyMessage';
import type { ConfirmRequest } from '../widgets/ConfirmDialog';
import { Modal } from '../widgets/Modal';
import type { ShowToast } from '../widgets/useToasts';
import { TRASH_EMPTY_TEXT, trashCountText, type TrashEntry } from './trashRules';
import './panels.css';

type TrashPanelProps = {
  projectRoot: string;
  showToast: ShowToast;
  confirm: (request: ConfirmRequest) => void;
  refreshListingAndGit: () => Promise<void>;
  onClose: () => void;
};

// The last listing, shown at once when the panel opens again on the same project.
let remembered: { projectRoot: string; list: TrashEntry[] } | null = null;

function rememberedList(projectRoot: string): TrashEntry[] {
  return remembered?.projectRoot === projectRoot ? remembered.list : [];
}

export function TrashPanel({ projectRoot, showToast, confirm, refreshListingAndGit, onClose }: TrashPanelProps) {
  const [list, setListState] = useState<TrashEntry[]>(() => rememberedList(projectRoot));
  const [working, setWorking] = useState(false);
  // The confirmation runs later; it must see the list as it is then.
  const listRef = useRef(list);
  const listingSeq = useRef(0);

  const setList = (next: TrashEntry[]) => {
    listRef.current = next;
    remembered = { projectRoot, list: next };
    setListState(next);
  };

  // A listing failure shows the core's own text.
  const relist = async () => {
    const seq = ++listingSeq.current;
    try {
      const answer = await invoke('list_trash', { projectRoot });
      if (seq === listingSeq.current) setList(Array.isArray(answer) ? answer : []);
    } catch (error) {
      showToast('error', String(error));
    }
  };

  // Listed once per opening.
  const listOnOpening = useEffectEvent(() => void relist());
  useEffect(() => {
    listOnOpening();
  }, []);

  const restore = async (entry: TrashEntry) => {
    setWorking(true);
    try {
      try {
        await invoke('restore_from_trash', { projectRoot, trashId: entry.id });
      } catch (error) {
        showToast('error', friendlyMessage(error));
        return;
      }
      showToast('success', 'Restored from Trash.');
      try {
        await refreshListingAndGit();
      } catch (error) {
        showToast('error', friendlyMessage(error));
      }
      await relist();
    } finally {
      setWorking(false);
    }
  };

  const purge = async () => {
    if (listRef.current.length === 0) return;
    setWorking(true);
    try {
      await invoke('purge_trash', { projectRoot, trashId: null });
      listingSeq.current += 1;
      setList([]);
      showToast('success', 'Trash emptied.');
    } catch (error) {
      showToast('error', friendlyMessage(error));
    } finally {
      setWorking(false);
    }
  };

  const askToEmpty = () =>
    confirm({
      title: 'Empty trash',
      message: 'Permanently delete all items in Trash?',
      confirmLabel: 'Empty trash',
      action: () => void purge(),
    });

  return (
    <Modal title="Trash" onClose={onClose} className="tool-panel tool-panel--rows trash-panel">
      <span className="tool-panel__aside tool-panel__count">{trashCountText(list.length)}</span>
      <div className="tool-panel__body">
        {list.length === 0 ? (
          <p className="modal__text modal__text--muted">{TRASH_EMPTY_TEXT}</p>
        ) : (
          <ul className="trash-panel__list">
            {list.map((entry) => (
              <li key={entry.id} className="trash-row">
                <div className="trash-row__text">
                  <span className="tool-panel__mono trash-row__path" title={entry.originalPath}>
                    {entry.originalPath}
                  </span>
                  <span className="trash-row__when">{new Date(entry.deletedAtMs).toLocaleString()}</span>
                </div>
                <button type="button" className="button tool-panel__small" disabled={working} onClick={() => void restore(entry)}>
                  Restore
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
      <div className="modal__actions">
        <button type="button" className="button" onClick={onClose}>
          Close
        </button>
        <button
          type="button"
          className="button tool-panel__destructive-outline"
          disabled={working || list.length === 0}
          onClick={askToEmpty}
        >
          Empty trash
        </button>
      </div>
    </Modal>
  );
}
