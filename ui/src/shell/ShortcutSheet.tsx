import { Fragment } from 'react';
import { shortcutSheetRows } from './appMenuItems';
import { Modal } from '../widgets/Modal';

type Props = { platform: string; withInstall: boolean; onClose: () => void };

export function ShortcutSheet({ platform, withInstall, onClose }: Props) {
  const rows = shortcutSheetRows(platform, withInstall);
  const groups = [...new Set(rows.map((row) => row.group))];
  return (
    <Modal title="Keyboard shortcuts" titleId="shortcuts-title" onClose={onClose}>
      <div className="shortcut-sheet__list">
        {groups.map((group) => (
          <Fragment key={group}>
            <h3 className="shortcut-sheet__group">{group}</h3>
            {rows
              .filter((row) => row.group === group)
              .map((row) => (
                <div key={row.action} className="shortcut-sheet__row">
                  <span>{row.action}</span>
                  <kbd className="kbd">{row.keys}</kbd>
                </div>
              ))}
          </Fragment>
        ))}
      </div>
      <div className="modal__actions">
        <button type="button" className="button" onClick={onClose}>
          Close
        </button>
      </div>
    </Modal>
  );
}
