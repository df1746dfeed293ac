// The editor of a field that holds one picture path as text, as Astro's image() fields do: the
// path, "Choose image" and a preview. A path relative to the entry is saved and previewed beside
// the entry's own file. Its "Optimize" switch is the form's own row below it.
import { useRef } from 'react';
import { savesBesideEntry } from '../lib/entryImages';
import type { ShowToast } from '../widgets/useToasts';
import { ImagePreview } from './ImagePreview';
import type { ImageFieldUpdate, UploadContext } from './imageRules';
import { useChooseImage } from './useChooseImage';
import './imageFields.css';

type Props = {
  id: string;
  value: unknown;
  entryPath: string;
  // The field is one Astro's image() reads: an empty value gets a path relative to the entry.
  astroImage: boolean;
  disabled: boolean;
  upload: UploadContext | null;
  optimize: boolean;
  showToast: ShowToast;
  onUpdate: ImageFieldUpdate;
};

export function ImagePathEditor({ id, value, entryPath, astroImage, disabled, upload, optimize, showToast, onUpdate }: Props) {
  const path = typeof value === 'string' ? value : '';
  const latest = useRef({ path, optimize, onUpdate, entryPath, astroImage });
  latest.current = { path, optimize, onUpdate, entryPath, astroImage };
  const { busy, choose, dialog } = useChooseImage({ upload, disabled, showToast });

  return (
    <div className="image-field">
      <input
        id={id}
        className="input"
        placeholder="./image.webp"
        aria-label="Image path"
        value={path}
        disabled={disabled || busy}
        spellCheck={false}
        onChange={(event) => {
          const next = event.target.value;
          onUpdate(() => next);
        }}
      />
      {upload && !busy ? (
        <button
          type="button"
          className="button image-field__choose"
          disabled={disabled}
          onClick={() =>
            choose({
              currentUrl: () => latest.current.path,
              optimize: () => latest.current.optimize,
              besideEntry: () =>
                savesBesideEntry(latest.current.path, latest.current.astroImage) ? latest.current.entryPath : null,
              onSaved: (saved) => latest.current.onUpdate(() => saved.url),
            })
          }
        >
          Choose image
        </button>
      ) : null}
      <ImagePreview
        className="image-field__preview"
        url={path}
        alt=""
        projectRoot={upload?.projectRoot ?? null}
        entryPath={entryPath}
      />
      {dialog}
    </div>
  );
}
