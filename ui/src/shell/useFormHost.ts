// What the frontmatter form is given for the open entry: its changes, the field suggestions, the
// image upload folder and the per-field "Optimize" choices (kept until the app quits).
import { useCallback, useMemo, useState } from 'react';
import { invoke } from '../lib/bridge';
import { isCommandError } from '../lib/commandError';
import type { SchemaMap } from '../lib/schema';
import type { ContentCollection } from '../lib/sidebar';
import type { EntryState } from '../editor/entryState';
import type { FormHost } from '../frontmatter/FrontmatterForm';
import { useFieldSuggestions } from '../frontmatter/useFieldSuggestions';
import type { ConfirmRequest } from '../widgets/ConfirmDialog';
import type { ShowToast } from '../widgets/useToasts';
import { withFieldRemoved, withFieldUpdated } from './formEdits';

export type FormHostOwner = {
  entryPath: string | null;
  projectRoot: string | null;
  collections: ContentCollection[];
  schema: SchemaMap | null;
  imageUploadDir: string;
  setImageUploadDir: (dir: string) => void;
  optimizeImages: boolean;
  showToast: ShowToast;
  setEntry: (change: (entry: EntryState) => EntryState) => void;
  confirmInPage: (request: Pick<ConfirmRequest, 'title' | 'message' | 'confirmLabel'>) => Promise<boolean>;
};

export function useFormHost(owner: FormHostOwner): FormHost | null {
  const { entryPath, projectRoot, imageUploadDir, setImageUploadDir, optimizeImages, showToast, setEntry, confirmInPage } =
    owner;
  const suggestions = useFieldSuggestions(projectRoot, entryPath, owner.collections, owner.schema);
  const [optimizeOverrides, setOptimizeOverrides] = useState<ReadonlyMap<string, boolean>>(new Map());

  // Removing a field asks first: the system's dialog in the window, ours in a browser.
  const confirmFieldRemoval = useCallback(async (label: string) => {
    const message = `Remove field “${label}”?`;
    try {
      return await invoke('shell_dialog_confirm', { title: 'Remove field', message, kind: 'warning' });
    } catch (error) {
      if (!isCommandError(error, 'native_dialogs_unavailable')) return false;
      return confirmInPage({ title: 'Remove field', message, confirmLabel: 'Remove' });
    }
  }, [confirmInPage]);

  return useMemo(() => {
    if (entryPath === null) return null;
    return {
      entryPath,
      disabled: false,
      suggestions,
      projectRoot,
      upload: projectRoot
        ? { projectRoot, uploadDir: imageUploadDir, setUploadDir: (dir: string) => setImageUploadDir(dir) }
        : null,
      showToast,
      optimizeFor: (key) => optimizeOverrides.get(key) ?? optimizeImages,
      setOptimize: (key, on) => setOptimizeOverrides((current) => new Map(current).set(key, on)),
      update: (path, updater) => setEntry((current) => withFieldUpdated(current, entryPath, path, updater)),
      remove: (path, label) => {
        void confirmFieldRemoval(label).then((confirmed) => {
          if (confirmed) setEntry((current) => withFieldRemoved(current, entryPath, path));
        });
      },
    };
  }, [entryPath, suggestions, projectRoot, imageUploadDir, showToast, optimizeOverrides, optimizeImages, setEntry, confirmFieldRemoval, setImageUploadDir]);
}
