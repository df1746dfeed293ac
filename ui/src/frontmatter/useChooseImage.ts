// "Choose image": pick a picture anywhere on the computer, choose the project folder for it, and
// have the core copy (and optionally optimise) it there.
import { createElement, useCallback, useRef, useState, type ReactNode } from 'react';
import { invoke } from '../lib/bridge';
import { NO_NATIVE_DIALOGS } from '../lib/nativeDialogs';
import type { ShowToast } from '../shell/useToasts';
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
};

type Options = { upload: UploadContext | null; disabled: boolean; showToast: ShowToast };

type Pending = { target: ChooseImageTarget; sourcePath: string; initialFolder: string };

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
    setPending({ target, sourcePath, initialFolder: initialFolderFor(target.currentUrl(), context.uploadDir) });
  }, []);

  const choose = useCallback(
    (target: ChooseImageTarget) => {
      if (!latest.current.upload || latest.current.disabled || busyRef.current) return;
      setBusy(true);
      void (async () => {
        let sourcePath: unknown;
        try {
          sourcePath = await invoke<unknown>('pick_image_source_file');
        } catch (error) {
          setBusy(false);
          if (rawErrorText(error) === NO_NATIVE_DIALOGS) setTyping(target);
          else latest.current.showToast('error', rawErrorText(error));
          return;
        }
        setBusy(false);
        proceed(target, sourcePath);
      })();
    },
    [proceed],
  );

  const save = async ({ target, sourcePath }: Pending, targetDir: string) => {
    const context = latest.current.upload;
    if (!context) return;
    setBusy(true);
    // The folder becomes the project's upload folder whether or not the copy succeeds.
    context.setUploadDir(targetDir);
    try {
      const answer = await invoke<unknown>('save_frontmatter_image', {
        projectRoot: context.projectRoot,
        targetDir,
        sourcePath,
        optimize: target.optimize(),
      });
      target.onSaved(imageValue(answer));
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
          onCancel: () => setPending(null),
          onContinue: (path: string) => {
            setPending(null);
            void save(pending, path);
          },
        })
      : null;

  return { busy, choose, dialog };
}
