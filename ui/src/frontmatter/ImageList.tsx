// The editor of a list of images: an entry row to add one by URL, then a numbered box per image
// with its inputs, preview, Optimize switch and "Choose image".
import * as Switch from '@radix-ui/react-switch';
import { X } from 'lucide-react';
import { useCallback, useRef, useState, type KeyboardEvent } from 'react';
import { isEntryRelativePath } from '../lib/entryImages';
import type { ShowToast } from '../widgets/useToasts';
import { ImagePreview } from './ImagePreview';
import {
  fitRowIds,
  imageList,
  imageValue,
  newImageRow,
  withRowImage,
  type ImageFieldUpdate,
  type ImageValue,
  type UploadContext,
} from './imageRules';
import { useChooseImage } from './useChooseImage';
import './imageFields.css';

type Props = {
  value: unknown[];
  disabled: boolean;
  upload: UploadContext | null;
  projectRoot: string | null;
  // The open entry: a row whose url is relative to it is saved and previewed beside its file.
  entryPath?: string;
  optimizeFor: (rowId: string) => boolean;
  setOptimize: (rowId: string, on: boolean) => void;
  showToast: ShowToast;
  // The parent applies the updater to the field's value as it stands at that moment.
  onUpdate: ImageFieldUpdate;
};

export function ImageList({ value, disabled, upload, projectRoot, entryPath, optimizeFor, setOptimize, showToast, onUpdate }: Props) {
  const rows = imageList(value);
  // Each row keeps its id while other rows come and go; the ids follow the rows by position.
  const ids = useRef<string[]>([]);
  ids.current = fitRowIds(ids.current, rows.length);
  const latest = useRef({ rows, optimizeFor, onUpdate });
  latest.current = { rows, optimizeFor, onUpdate };
  const { busy, choose, dialog } = useChooseImage({ upload, disabled, showToast });
  const [newUrl, setNewUrl] = useState('');
  const [newAlt, setNewAlt] = useState('');

  // Finds the row by its id among the rows as they are now; a row removed meanwhile is left alone.
  const updateRow = (rowId: string, change: (image: ImageValue) => ImageValue) => {
    const index = ids.current.indexOf(rowId);
    if (index < 0) return;
    latest.current.onUpdate((current) => {
      const list = imageList(current);
      const row = list[index];
      return index < list.length ? withRowImage(list, index, change(imageValue(row))) : current;
    });
  };

  const add = () => {
    const row = newImageRow(newUrl, newAlt);
    setNewUrl('');
    setNewAlt('');
    if (row) onUpdate((current) => [...imageList(current), row]);
  };

  const remove = (index: number) => {
    ids.current = ids.current.filter((_, i) => i !== index);
    onUpdate((current) => imageList(current).filter((_, i) => i !== index));
  };

  const rowUrl = (rowId: string) => imageValue(latest.current.rows[ids.current.indexOf(rowId)]).url;
  const chooseFor = (rowId: string) =>
    choose({
      currentUrl: () => rowUrl(rowId),
      optimize: () => latest.current.optimizeFor(rowId),
      besideEntry: () => (entryPath !== undefined && isEntryRelativePath(rowUrl(rowId).trim()) ? entryPath : null),
      onSaved: (saved) => updateRow(rowId, () => saved),
    });

  const addOnEnter = (event: KeyboardEvent) => {
    if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
    event.preventDefault();
    add();
  };

  return (
    <div className="image-list">
      <div className="image-list__entry">
        <input
          className="input"
          placeholder="Image URL…"
          aria-label="New image URL"
          value={newUrl}
          disabled={disabled}
          spellCheck={false}
          onChange={(event) => setNewUrl(event.target.value)}
          onKeyDown={addOnEnter}
        />
        <input
          className="input"
          placeholder="Alt text…"
          aria-label="New image alt text"
          value={newAlt}
          disabled={disabled}
          onChange={(event) => setNewAlt(event.target.value)}
          onKeyDown={addOnEnter}
        />
        <button type="button" className="button" disabled={disabled} onClick={add}>
          Add
        </button>
      </div>
      {rows.length === 0 ? (
        <p className="image-list__empty">No images yet.</p>
      ) : (
        <ol className="image-list__rows">
          {rows.map((row, index) => {
            const rowId = ids.current[index] ?? `row-${index}`;
            const image = imageValue(row);
            return (
              <ImageRow
                key={rowId}
                number={index + 1}
                image={image}
                disabled={disabled}
                projectRoot={projectRoot}
                entryPath={entryPath ?? null}
                optimize={optimizeFor(rowId)}
                canChoose={upload !== null && !busy}
                onUrl={(url) => updateRow(rowId, (current) => ({ ...current, url }))}
                onAlt={(alt) => updateRow(rowId, (current) => ({ ...current, alt }))}
                onRemove={() => remove(index)}
                onOptimize={(on) => setOptimize(rowId, on)}
                onChoose={() => chooseFor(rowId)}
              />
            );
          })}
        </ol>
      )}
      {dialog}
    </div>
  );
}

type RowProps = {
  number: number;
  image: ImageValue;
  disabled: boolean;
  projectRoot: string | null;
  entryPath: string | null;
  optimize: boolean;
  canChoose: boolean;
  onUrl: (url: string) => void;
  onAlt: (alt: string) => void;
  onRemove: () => void;
  onOptimize: (on: boolean) => void;
  onChoose: () => void;
};

function ImageRow({ number, image, disabled, projectRoot, entryPath, optimize, canChoose, onUrl, onAlt, onRemove, onOptimize, onChoose }: RowProps) {
  const [fieldsHeight, measureFields] = useHeight();
  return (
    <li className="image-list__row">
      <span className="image-list__number" aria-hidden>
        {number}
      </span>
      <button
        type="button"
        className="icon-button icon-button--small image-list__remove"
        aria-label={`Remove image ${number}`}
        title={`Remove image ${number}`}
        disabled={disabled}
        onClick={onRemove}
      >
        <X size={14} aria-hidden />
      </button>
      <div className="image-list__main">
        <div className="image-list__fields" ref={measureFields}>
          <input
            className="input"
            placeholder="URL"
            aria-label="Image URL"
            value={image.url}
            disabled={disabled}
            spellCheck={false}
            onChange={(event) => onUrl(event.target.value)}
          />
          <input
            className="input"
            placeholder="Alt text"
            aria-label="Alt text"
            value={image.alt}
            disabled={disabled}
            onChange={(event) => onAlt(event.target.value)}
          />
        </div>
        {fieldsHeight > 0 ? (
          <div className="image-list__preview" style={{ width: fieldsHeight, height: fieldsHeight }}>
            <ImagePreview className="image-preview--fill" url={image.url} alt={image.alt} projectRoot={projectRoot} entryPath={entryPath} />
          </div>
        ) : null}
      </div>
      <div className="image-list__options">
        <label className="image-list__optimize">
          <Switch.Root
            className="switch image-switch--small"
            checked={optimize}
            aria-label="Optimize image on insert"
            disabled={disabled}
            onCheckedChange={onOptimize}
          >
            <Switch.Thumb className="switch__thumb" />
          </Switch.Root>
          <span aria-hidden>Optimize</span>
        </label>
        {canChoose ? (
          <button type="button" className="button image-list__choose" disabled={disabled} onClick={onChoose}>
            Choose image
          </button>
        ) : null}
      </div>
    </li>
  );
}

// The element's height, followed as it changes; 0 until it has been measured.
function useHeight(): [number, (element: HTMLElement | null) => (() => void) | undefined] {
  const [height, setHeight] = useState(0);
  const measure = useCallback((element: HTMLElement | null) => {
    if (!element) return undefined;
    const update = () => setHeight(element.offsetHeight);
    update();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(update);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [height, measure];
}
