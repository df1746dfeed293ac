// The live preview of an image field: addresses on the web are shown as they are, paths in the
// project are resolved by the core.
import { useEffect, useState } from 'react';
import { invoke } from '../lib/bridge';
import { previewSourceKind } from './imageRules';
import './imageFields.css';

// entryPath: the open entry, against whose file "./" and "../" paths are resolved.
type Props = { url: string; alt: string; projectRoot: string | null; entryPath?: string | null; className?: string };

// The core's answer for one URL of one project; null when it could not give one.
type Answer = { root: string; url: string; src: string | null };

export function ImagePreview({ url, alt, projectRoot, entryPath = null, className }: Props) {
  const kind = previewSourceKind(url);
  const trimmed = url.trim();
  const [answer, setAnswer] = useState<Answer | null>(null);
  const [failed, setFailed] = useState<{ url: string; src: string } | null>(null);

  useEffect(() => {
    if (kind !== 'project' || projectRoot === null) return undefined;
    let current = true;
    invoke('read_project_image_preview', { projectRoot, url: trimmed, entryPath }).then(
      (src) => {
        if (current) setAnswer({ root: projectRoot, url: trimmed, src: typeof src === 'string' && src !== '' ? src : null });
      },
      () => {
        if (current) setAnswer({ root: projectRoot, url: trimmed, src: null });
      },
    );
    return () => {
      current = false;
    };
  }, [kind, projectRoot, trimmed, entryPath]);

  let src: string | null = null;
  let waiting = false;
  if (kind === 'direct') src = trimmed;
  else if (kind === 'project' && projectRoot !== null) {
    if (answer && answer.root === projectRoot && answer.url === trimmed) src = answer.src;
    else waiting = true;
  }
  // A picture that failed to load stays "No preview" until the URL or its source changes.
  const shown = src !== null && !(failed && failed.url === url && failed.src === src) ? src : null;

  return (
    <div className={`image-preview${className ? ` ${className}` : ''}`} title={alt || 'Image preview'}>
      {shown !== null ? (
        <img className="image-preview__img" src={shown} alt={alt || 'Preview'} onError={() => setFailed({ url, src: shown })} />
      ) : waiting ? null : (
        <span className="image-preview__empty">No preview</span>
      )}
    </div>
  );
}
