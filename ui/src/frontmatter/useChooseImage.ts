// "Choose image": pick a picture anywhere on the computer, choose the project folder for it, and
// have the core copy (and optionally optimise) it there.
import { createElement, useCallback, useRef, useState, type ReactNode } from 'react';
import { invoke } from '../lib/bridge';
import { isCommandError } from '../lib/commandError';
import { folderOfEntryRelative, isEntryRelativePath } from '../lib/entryImages';
import type { ShowToast } from '../widgets/useToasts';
import {
  IMAGE_ADDED_MESSAGE,
  imageValue,
  initialFolderFor,
  isChoosableImage,
  NOT_AN_IMAGE_MESSAGE,
  rawErrorText,
  type ImageValue,
  type UploadContext,
} from './imageRules';
import { SaveImageDialog } from './SaveImageDialog';
import { SourcePathDialog } from './SourcePathDialog';


/** What one choice is for: read when needed, so each step sees the field as it is then. */
export type ChooseImageTarget = {
  currentUrl: () => string;
  optimize: () => boolean;
  // Called with the core's answer when it arrives; merge it into the value as it stands then.
  onSaved: (image: ImageValue) => void;
  // The entry whose folder the picture goes beside, its path then written relative to the
  // entry's file; null for a picture saved as a site URL.
  besideEntry?: () => string | null;
};

type Options = { upload: UploadContext | null; disabled: boolean; showToast: ShowToast };

// entry: the entry the picture belongs beside, and its folder below the project.
type Pending = {
  target: ChooseImageTarget;
  sourcePath: string;
  initialFolder: string;
  entry: { path: string; folder: string } | null;
};

// The folder a picture path relative to the entry leads to; the entry's own folder otherwise.
function initialEntryFolder(entryFolder: string, url: string): string {
  if (!isEntryRelativePath(url.trim())) return entryFolder;
  const folder = folderOfEntryRelative(entryFolder, url);
  return folder === null || folder === '' ? entryFolder : folder;
}

export function useChooseImage({ upload, disabled, showToast }: Options): {
  busy: boolean;
  choose: (target: ChooseImageTarget) => void;
  dialog: ReactNode;
} {
  const [busy, setBusyState] = useState(false);
  const [pending, setPending] = useState<Pending | null>(null);
  // Browser mode: the source path is typed into our own dialog.
  const [typing, setTyping] = useState<ChooseImageTarget | null>(null);
  const busyRef = useRef(false);
  const latest = useRef({ upload, disabled, showToast });
  latest.current = { upload, disabled, showToast };

  const setBusy = (on: boolean) => {
    busyRef.current = on;
    setBusyState(on);
  };

  // The picked (or typed) file: refused when it is not a picture, else on to the folder dialog.
  const proceed = useCallback((target: ChooseImageTarget, sourcePath: unknown) => {
    if (typeof sourcePath !== 'string' || sourcePath === '') return;
    if (!isChoosableImage(sourcePath)) {
      latest.current.showToast('error', NOT_AN_IMAGE_MESSAGE);
      return;
    }
    const context = latest.current.upload;
    if (!context) return;
    const entryPath = target.besideEntry?.() ?? null;
    if (entryPath === null) {
      setPending({ target, sourcePath, initialFolder: initialFolderFor(target.currentUrl(), context.uploadDir), entry: null });
      return;
    }
    void invoke('entry_image_folder', { projectRoot: context.projectRoot, entryPath }).then(
      (folder) => {
        const entryFolder = typeof folder === 'string' ? folder : '';
        const initialFolder = initialEntryFolder(entryFolder, target.currentUrl());
        setPending({ target, sourcePath, initialFolder, entry: { path: entryPath, folder: entryFolder } });
      },
      (error) => latest.current.showToast('error', rawErrorText(error)),
    );
  }, []);

  const choose = useCallback(
    (target: ChooseImageTarget) => {
      if (!latest.current.upload || latest.current.disabled || busyRef.current) return;
      setBusy(true);
      void (async () => {
        let sourcePath: unknown;
        try {
          sourcePath = await invoke('pick_image_source_file');
        } catch (error) {
          setBusy(false);
          if (isCommandError(error, 'native_dialogs_unavailable')) setTyping(target);
          else latest.current.showToast('error', rawErrorText(error));
          return;
        }
        setBusy(false);
        proceed(target, sourcePath);
      })();
    },
    [proceed],
  );

  const save = async ({ target, sourcePath, entry }: Pending, targetDir: string) => {
    const context = latest.current.upload;
    if (!context) return;
    setBusy(true);
    try {
      if (entry) {
        // Beside the entry: the site's upload folder stays as it was.
        const answer = await invoke('save_entry_image', {
          projectRoot: context.projectRoot,
          entryPath: entry.path,
          targetDir,
          sourcePath,
          optimize: target.optimize(),
        });
        target.onSaved(entryImageValue(answer));
      } else {
        // The folder becomes the project's upload folder whether or not the copy succeeds.
        context.setUploadDir(targetDir);
        const answer = await invoke('save_frontmatter_image', {
          projectRoot: context.projectRoot,
          targetDir,
          sourcePath,
          optimize: target.optimize(),
        });
        target.onSaved(imageValue(answer));
      }
      latest.current.showToast('success', IMAGE_ADDED_MESSAGE);
    } catch (error) {
      latest.current.showToast('error', rawErrorText(error));
    } finally {
      setBusy(false);
    }
  };

  const dialog = typing
    ? createElement(SourcePathDialog, {
        onCancel: () => setTyping(null),
        onContinue: (path: string) => {
          setTyping(null);
          proceed(typing, path);
        },
      })
    : pending && upload
      ? createElement(SaveImageDialog, {
          projectRoot: upload.projectRoot,
          initialFolder: pending.initialFolder,
          entryFolder: pending.entry?.folder,
          onCancel: () => setPending(null),
          onContinue: (path: string) => {
            setPending(null);
            void save(pending, path);
          },
        })
      : null;

  return { busy, choose, dialog };
}

// The core's answer for a picture beside the entry: its path from the entry is the value.
function entryImageValue(answer: unknown): ImageValue {
  const record = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>) : {};
  return {
    url: typeof record.path === 'string' ? record.path : '',
    alt: typeof record.alt === 'string' ? record.alt : '',
  };
}
