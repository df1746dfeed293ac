// Opening a project: the open entry's pending edits are written first (or the writer stays),
// what belonged to the old project is let go, the new one is remembered beside its listing,
// and its session starts.
import { useCallback } from 'react';
import { invoke } from '../lib/bridge';
import { isCommandError } from '../lib/commandError';
import { nextRecentProjects, withRecentProjects } from '../lib/settings';
import { SETTINGS_KEY } from './startupReads';
import { updateStoredObject } from './store';
import type { useProject } from './useProject';

export type ProjectOpeningHost = {
  project: ReturnType<typeof useProject>;
  // False when the writer keeps the open entry.
  leaveEntry: () => Promise<boolean>;
  // Lets go of the old project's entry, panels and view; runs before the root changes.
  leaveProject: () => void;
  showError: (error: unknown) => void;
  // Browser mode has no folder dialog: the page shows its own.
  showOpenDialog: () => void;
};

export function useProjectOpening({ project, leaveEntry, leaveProject, showError, showOpenDialog }: ProjectOpeningHost) {
  const { switchTo, currentRecent, setRecent, startSession } = project;

  const openProject = useCallback(
    async (root: string) => {
      // Edits still waiting for their autosave belong to the old project: write them first.
      if (!(await leaveEntry())) return;
      leaveProject();
      switchTo(root);
      const nextRecent = nextRecentProjects(currentRecent(), root);
      setRecent(nextRecent);
      // Remembering the project goes on beside the listing, not before it.
      const remembered = (async () => {
        try {
          await invoke('shell_store_set', { key: 'lastProjectRoot', value: root });
          await updateStoredObject(SETTINGS_KEY, (stored) => withRecentProjects(stored, nextRecent));
        } catch (error) {
          showError(error);
        }
      })();
      try {
        await startSession(root);
      } catch (error) {
        showError(error);
      }
      await remembered;
    },
    [leaveEntry, leaveProject, switchTo, currentRecent, setRecent, startSession, showError],
  );

  const chooseProject = useCallback(async () => {
    let chosen: string | null;
    try {
      chosen = await invoke('shell_dialog_open_folder', { title: 'Open project' });
    } catch (error) {
      if (isCommandError(error, 'native_dialogs_unavailable')) showOpenDialog();
      else showError(error);
      return;
    }
    if (chosen && chosen.trim() !== '') await openProject(chosen);
  }, [openProject, showError, showOpenDialog]);

  return { openProject, chooseProject };
}
