// The Markdown tab: the toolbar, the body editor, and image files dropped or pasted anywhere on
// the pane (a ring shows while files are dragged over it).
import type { EditorView } from '@codemirror/view';
import { useCallback, useLayoutEffect, useRef, useState, type ClipboardEvent, type DragEvent } from 'react';
import { invoke } from '../lib/bridge';
import { usesRelativeImages } from '../lib/entryImages';
import type { FrontmatterData } from '../lib/frontmatter';
import { friendlyMessage } from '../lib/friendlyMessage';
import type { CollectionSchema } from '../lib/schema';
import type { ContentCollection } from '../lib/sidebar';
import type { ShowToast } from '../widgets/useToasts';
import { BodyEditor, droppedFiles, type EditorJump } from './BodyEditor';
import type { BodyLink } from './bodyLink';
import { FormattingToolbar } from './FormattingToolbar';
import { isImageFile } from './imageFiles';

type Props = {
  hidden: boolean;
  projectRoot: string | null;
  entryPath: string | null;
  // Whether the entry's collection names pictures relative to the entry (then drops go beside
  // its file) follows from its schema and its frontmatter.
  schema: CollectionSchema | null;
  frontmatterData: FrontmatterData;
  body: string;
  bodyRevision: number;
  spellcheck: boolean;
  optimizeImages: boolean;
  collections: ContentCollection[];
  jump: EditorJump | null;
  showToast: ShowToast;
  bodyLink: BodyLink;
};

export function MarkdownPane(props: Props) {
  const [view, setView] = useState<EditorView | null>(null);
  const [dragDepth, setDragDepth] = useState(0);
  const propsRef = useRef(props);
  propsRef.current = props;
  const scrollRef = useRef<HTMLDivElement>(null);
  const startedPath = useRef<string | null>(null);

  // The pane scrolls, not the editor, so a fresh editor state alone would open the next entry
  // where the last one was left. It goes back to its top just before the editor takes another
  // entry's text (after it, setting the scroll would lay out the new lines at once, and again for
  // the frame), or when it shows again after an entry opened while it was hidden. A pane that has
  // shown no entry yet is at its top: a write there would only lay it out early. A search hit's
  // jump runs after this (the editor schedules it for the next frame) and moves it on.
  const startEntry = useCallback(() => {
    const { hidden, entryPath } = propsRef.current;
    const scroller = scrollRef.current;
    if (hidden || !scroller || startedPath.current === entryPath) return;
    if (startedPath.current !== null) scroller.scrollTop = 0;
    startedPath.current = entryPath;
  }, []);
  useLayoutEffect(() => startEntry(), [props.entryPath, props.hidden, startEntry]);

  // Each image in turn; one that fails is reported and the next still goes.
  const insertImages = useCallback(
    async (files: File[]) => {
      const { projectRoot, entryPath, optimizeImages, schema, frontmatterData, showToast } = propsRef.current;
      if (!projectRoot || !entryPath || !view) {
        showToast('error', 'Open a content file first.');
        return;
      }
      for (const file of files) {
        try {
          const bytes = Array.from(new Uint8Array(await file.arrayBuffer()));
          const answer = usesRelativeImages(schema, frontmatterData)
            ? await invoke('save_entry_markdown_image', {
                projectRoot,
                entryPath,
                fileName: file.name,
                bytes,
                optimize: optimizeImages,
              })
            : await invoke('save_markdown_image', {
                projectRoot,
                relativeContentPath: entryPath,
                fileName: file.name,
                bytes,
                optimize: optimizeImages,
              });
          if (propsRef.current.entryPath !== entryPath) return;
          view.dispatch(view.state.replaceSelection(answer.markdownFragment));
        } catch (error) {
          showToast('error', friendlyMessage(error));
        }
      }
    },
    [view],
  );

  const takeFiles = (files: File[]) => {
    const images = files.filter((file) => isImageFile(file));
    if (images.length === 0) return false;
    void insertImages(images);
    return true;
  };

  const hasFiles = (event: DragEvent) => Array.from(event.dataTransfer.types).includes('Files');

  return (
    <div
      className={`pane markdown-pane ${dragDepth > 0 ? 'markdown-pane--dragging' : ''}`}
      hidden={props.hidden}
      onDragEnter={(event) => hasFiles(event) && setDragDepth((depth) => depth + 1)}
      onDragLeave={(event) => hasFiles(event) && setDragDepth((depth) => Math.max(0, depth - 1))}
      onDragOver={(event) => hasFiles(event) && event.preventDefault()}
      onDrop={(event) => {
        setDragDepth(0);
        if (event.defaultPrevented) return;
        if (takeFiles(droppedFiles(event.dataTransfer))) event.preventDefault();
      }}
      onPaste={(event: ClipboardEvent) => {
        if (event.defaultPrevented) return;
        if (takeFiles(Array.from(event.clipboardData.files))) event.preventDefault();
      }}
    >
      <FormattingToolbar view={view} enabled={props.entryPath !== null} />
      <div ref={scrollRef} className="markdown-pane__scroll pane--fades">
        <BodyEditor
          entryPath={props.entryPath}
          body={props.body}
          bodyRevision={props.bodyRevision}
          spellcheck={props.spellcheck}
          collections={props.collections}
          jump={props.jump}
          link={props.bodyLink}
          onImageFiles={(files) => void insertImages(files)}
          onView={setView}
          onEntryChange={startEntry}
        />
      </div>
    </div>
  );
}
