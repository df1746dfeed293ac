// The editor of one image field (an object of `url` and `alt`): two inputs, "Choose image" and a
// preview. Its "Optimize" switch is the form's own row below it.
import { useRef } from 'react';
import { isEntryRelativePath } from '../lib/entryImages';
import type { ShowToast } from '../widgets/useToasts';
import { ImagePreview } from './ImagePreview';
import { imageValue, type ImageFieldUpdate, type UploadContext } from './imageRules';
import { useChooseImage } from './useChooseImage';
import './imageFields.css';

type Props = {
  value: unknown;
  // The open entry: a url relative to it is saved and previewed beside its file.
  entryPath?: string;
  disabled: boolean;
  upload: UploadContext | null;
  optimize: boolean;
  showToast: ShowToast;
  // The parent applies the updater to the field's value as it stands at that moment.
  onUpdate: ImageFieldUpdate;
};

export function SingleImageEditor({ value, entryPath, disabled, upload, optimize, showToast, onUpdate }: Props) {
  const image = imageValue(value);
  const latest = useRef({ url: image.url, optimize, onUpdate });
  latest.current = { url: image.url, optimize, onUpdate };
  const { busy, choose, dialog } = useChooseImage({ upload, disabled, showToast });
  const inputsDisabled = disabled || busy;

  return (
    <div className="image-field">
      <input
        className="input"
        placeholder="URL"
        aria-label="Image URL"
        value={image.url}
        disabled={inputsDisabled}
        spellCheck={false}
        onChange={(event) => {
          const url = event.target.value;
          onUpdate((current) => ({ url, alt: imageValue(current).alt }));
        }}
      />
      <input
        className="input"
        placeholder="Alt text"
        aria-label="Alt text"
        value={image.alt}
        disabled={inputsDisabled}
        onChange={(event) => {
          const alt = event.target.value;
          onUpdate((current) => ({ url: imageValue(current).url, alt }));
        }}
      />
      {upload && !busy ? (
        <button
          type="button"
          className="button image-field__choose"
          disabled={disabled}
          onClick={() =>
            choose({
              currentUrl: () => latest.current.url,
              optimize: () => latest.current.optimize,
              besideEntry: () => (entryPath !== undefined && isEntryRelativePath(latest.current.url.trim()) ? entryPath : null),
              onSaved: (saved) => latest.current.onUpdate(() => ({ url: saved.url, alt: saved.alt })),
            })
          }
        >
          Choose image
        </button>
      ) : null}
      <ImagePreview className="image-field__preview" url={image.url} alt={image.alt} projectRoot={upload?.projectRoot ?? null} entryPath={entryPath ?? null} />
      {dialog}
    </div>
  );
}
