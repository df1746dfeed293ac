// The six dialogs that create, copy, rename and delete entries and collections.
import { useState, type KeyboardEvent } from 'react';
import { duplicatePreview, duplicateSlugSuggestion, newEntryPath, stripEntryExtension } from '../lib/entryPaths';
import { friendlyMessage } from '../lib/friendlyMessage';
import { normalizeCollectionName, slugify } from '../lib/names';
import { declaresCollections } from '../lib/sidebar';
import { Modal } from '../widgets/Modal';
import {
  createCollection,
  createEntry,
  deleteCollection,
  deleteCollectionText,
  deleteEntry,
  duplicateEntry,
  extensionFor,
  renameEntry,
  type DialogFields,
  type EntryActionHost,
  type EntryDialogMode,
} from './entryActions';

type Props = { mode: EntryDialogMode; host: EntryActionHost; onClose: () => void };

function initialFields(mode: EntryDialogMode): DialogFields {
  if (mode.kind === 'duplicate') return { name: duplicateSlugSuggestion(mode.name), slug: '' };
  if (mode.kind === 'rename') return { name: stripEntryExtension(mode.name), slug: '' };
  return { name: '', slug: '' };
}

export function EntryDialog({ mode, host, onClose }: Props) {
  const [fields, setFields] = useState<DialogFields>(() => initialFields(mode));
  const [slugTyped, setSlugTyped] = useState(false);
  const [busy, setBusy] = useState(false);

  const run = async (action: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    try {
      await action();
    } catch (error) {
      host.showToast('error', friendlyMessage(error));
    } finally {
      setBusy(false);
    }
  };

  const onEnter = (enabled: boolean, action: () => Promise<void>) => (event: KeyboardEvent) => {
    if (event.key === 'Enter' && enabled) {
      event.preventDefault();
      void run(action);
    }
  };

  const actions = (label: string, enabled: boolean, action: () => Promise<void>, destructive = false) => (
    <div className="modal__actions">
      <button type="button" className="button" onClick={onClose}>
        Cancel
      </button>
      <button
        type="button"
        className={`button ${destructive ? 'button--destructive' : 'button--primary'}`}
        disabled={!enabled || busy}
        onClick={() => void run(action)}
      >
        {label}
      </button>
    </div>
  );

  switch (mode.kind) {
    case 'create-collection': {
      const name = normalizeCollectionName(fields.name);
      const action = () => createCollection(host, fields);
      return (
        <Modal title="New collection" onClose={onClose}>
          <label className="field">
            <span className="field__label">Name</span>
            <input
              className="input"
              autoFocus
              placeholder="blog"
              value={fields.name}
              onChange={(event) => setFields({ ...fields, name: event.target.value })}
              onKeyDown={onEnter(name !== '', action)}
            />
          </label>
          <p className="modal__path">src/content/{name === '' ? '…' : name}</p>
          {declaresCollections(host.collections) && (
            <p className="modal__text">
              This site declares its collections in its content configuration: Astro reads the new folder once it is
              declared there too.
            </p>
          )}
          {actions('Create collection', name !== '', action)}
        </Modal>
      );
    }
    case 'create': {
      const enabled = fields.name.trim() !== '' && fields.slug.trim() !== '';
      const extension = extensionFor(host.collections, mode.collection);
      const folder = mode.folder ?? mode.collection;
      const action = () => createEntry(host, mode.collection, folder, fields);
      return (
        <Modal title={`New post in ${folder}`} onClose={onClose}>
          <label className="field">
            <span className="field__label">Title</span>
            <input
              className="input"
              autoFocus
              placeholder="My new post"
              value={fields.name}
              onChange={(event) => {
                const name = event.target.value;
                setFields(slugTyped ? { ...fields, name } : { name, slug: slugify(name) });
              }}
              onKeyDown={onEnter(enabled, action)}
            />
          </label>
          <label className="field">
            <span className="field__label">Slug</span>
            <input
              className="input"
              placeholder="my-new-post"
              value={fields.slug}
              spellCheck={false}
              onChange={(event) => {
                setSlugTyped(true);
                setFields({ ...fields, slug: event.target.value });
              }}
              onKeyDown={onEnter(enabled, action)}
            />
          </label>
          <p className="modal__path">{newEntryPath(folder, fields.name, fields.slug, extension)}</p>
          {actions('Create', enabled, action)}
        </Modal>
      );
    }
    case 'duplicate': {
      const enabled = fields.name.trim() !== '';
      const action = () => duplicateEntry(host, mode.path, fields.name);
      return (
        <Modal title="Duplicate file" onClose={onClose}>
          <p className="modal__text modal__text--muted">{mode.name}</p>
          <label className="field">
            <span className="field__label">New slug</span>
            <input
              className="input"
              autoFocus
              placeholder="my-post-copy"
              value={fields.name}
              spellCheck={false}
              onChange={(event) => setFields({ ...fields, name: event.target.value })}
              onKeyDown={onEnter(enabled, action)}
            />
          </label>
          <p className="modal__path">{duplicatePreview(mode.path, fields.name)}</p>
          {actions('Duplicate', enabled, action)}
        </Modal>
      );
    }
    case 'rename': {
      const enabled = fields.name.trim() !== '';
      const action = () => renameEntry(host, mode.path, fields.name);
      return (
        <Modal title="Rename file" onClose={onClose}>
          <p className="modal__text modal__text--muted">{mode.name}</p>
          <input
            className="input"
            autoFocus
            aria-label="New name"
            placeholder="new-name.md"
            value={fields.name}
            spellCheck={false}
            onChange={(event) => setFields({ ...fields, name: event.target.value })}
            onKeyDown={onEnter(enabled, action)}
          />
          {actions('Rename', enabled, action)}
        </Modal>
      );
    }
    case 'delete':
      return (
        <Modal title="Delete file" onClose={onClose} onEnter={() => void run(() => deleteEntry(host, mode.path))}>
          <p className="modal__text">{`Move ${mode.name} to Trash? You can restore it from the Trash menu.`}</p>
          {actions('Delete', true, () => deleteEntry(host, mode.path), true)}
        </Modal>
      );
    case 'delete-collection':
      return (
        <Modal
          title="Delete collection"
          onClose={onClose}
          onEnter={() => void run(() => deleteCollection(host, mode.collection))}
        >
          <p className="modal__text">{deleteCollectionText(mode.collection, mode.count)}</p>
          {actions('Delete collection', true, () => deleteCollection(host, mode.collection), true)}
        </Modal>
      );
  }
}
