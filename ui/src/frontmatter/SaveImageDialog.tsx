// "Save image to…": the user picks the project folder a chosen picture is copied into.
import { useEffect, useRef, useState } from 'react';
import { invoke } from '../lib/bridge';
import { Modal } from '../widgets/Modal';
import { browseStartPath, FOLDER_PRESETS, projectRelativeFolder, resultingImagePath } from './imageRules';
import './imageFields.css';

type Props = {
  projectRoot: string;
  initialFolder: string;
  // The entry's own folder, for pictures its text names relative to it: offered first.
  entryFolder?: string | undefined;
  onCancel: () => void;
  onContinue: (path: string) => void;
};

export function SaveImageDialog({ projectRoot, initialFolder, entryFolder, onCancel, onContinue }: Props) {
  const [folder, setFolder] = useState(initialFolder);
  const [subfolder, setSubfolder] = useState('');
  const [browsing, setBrowsing] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const path = resultingImagePath(folder, subfolder);
  const currentFolder = resultingImagePath(folder, '');
  const canContinue = path !== '' && !browsing;
  const presets: Array<{ label: string; folder: string }> = FOLDER_PRESETS.map((preset) => ({ label: preset, folder: preset }));
  if (entryFolder) presets.unshift({ label: 'Beside the entry', folder: entryFolder });

  const browse = async () => {
    setBrowsing(true);
    try {
      const chosen = await invoke('shell_dialog_open_folder', {
        title: 'Choose folder',
        defaultPath: browseStartPath(projectRoot, folder),
      });
      const relative = typeof chosen === 'string' ? projectRelativeFolder(projectRoot, chosen) : null;
      if (relative !== null && mounted.current) setFolder(relative);
    } catch {
      // Without a native picker (or when it fails) the folder is simply typed in.
    } finally {
      if (mounted.current) setBrowsing(false);
    }
  };

  return (
    <Modal
      title="Save image to…"
      titleId="image-folder-dialog-title"
      className="modal--wide image-folder-dialog"
      onClose={onCancel}
      closeOnEscape={false}
    >
      <form
        className="image-folder-dialog__form"
        onSubmit={(event) => {
          event.preventDefault();
          if (canContinue) onContinue(path);
        }}
      >
        <p className="modal__text">
          Choose a folder inside your project. Type a new path or add a subfolder — folders are created when the
          image is saved. Files in <code className="image-folder-dialog__code">public/</code> are served at the site
          root; <code className="image-folder-dialog__code">src/</code> paths match import-style URLs.
        </p>
        <div className="image-folder-dialog__presets">
          {presets.map((preset) => (
            <button
              key={preset.label}
              type="button"
              className={`button image-folder-dialog__preset${preset.folder === currentFolder ? ' image-folder-dialog__preset--on' : ''}`}
              aria-pressed={preset.folder === currentFolder}
              disabled={browsing}
              title={preset.folder}
              onClick={() => setFolder(preset.folder)}
            >
              {preset.label}
            </button>
          ))}
        </div>
        <div className="field">
          <label className="field__label" htmlFor="image-target-dir">
            Folder path (relative to project)
          </label>
          <input
            id="image-target-dir"
            className="input"
            placeholder="public/images"
            value={folder}
            disabled={browsing}
            spellCheck={false}
            autoComplete="off"
            onChange={(event) => setFolder(event.target.value)}
          />
        </div>
        <div className="field">
          <label className="field__label" htmlFor="image-subfolder">
            New subfolder (optional)
          </label>
          <input
            id="image-subfolder"
            className="input"
            placeholder="e.g. campaigns/summer-2026"
            value={subfolder}
            disabled={browsing}
            spellCheck={false}
            autoComplete="off"
            onChange={(event) => setSubfolder(event.target.value)}
          />
        </div>
        {path !== '' ? (
          <p className="modal__text--muted image-folder-dialog__target">
            Will save to: <code className="image-folder-dialog__code">{path}</code>
          </p>
        ) : null}
        <div className="modal__actions">
          <button type="button" className="button" disabled={browsing} onClick={onCancel}>
            Cancel
          </button>
          <button type="button" className="button" disabled={browsing} onClick={() => void browse()}>
            Browse…
          </button>
          <button type="submit" className="button button--primary" disabled={!canContinue}>
            Continue
          </button>
        </div>
      </form>
    </Modal>
  );
}
