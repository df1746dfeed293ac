// The open entry and the operations other parts of the interface call on it: open, flush and
// cancel the pending autosave, clear. Opening lives only here.
import { useCallback, useRef, useState } from 'react';
import { invoke } from '../lib/bridge';
import { friendlyMessage } from '../lib/friendlyMessage';
import type { FrontmatterData } from '../lib/frontmatter';
import { emptyEntryState, openedEntryState, type EntryState, type FrontmatterMode, type MarkdownParts } from './entryState';

export type EntrySessionHost = {
  projectRoot: () => string | null;
  preferredMode: () => FrontmatterMode;
  showError: (message: string) => void;
  entryOpened: (path: string, data: FrontmatterData) => void;
};

export type EntrySession = {
  entry: EntryState;
  loading: boolean;
  openEntry: (path: string) => Promise<void>;
  flushAutosave: () => Promise<void>;
  cancelAutosave: () => void;
  clearEntry: () => void;
  setEntry: (change: (entry: EntryState) => EntryState) => void;
};

export function useEntrySession(host: EntrySessionHost): EntrySession {
  const hostRef = useRef(host);
  hostRef.current = host;
  const [entry, setEntryState] = useState<EntryState>(() => emptyEntryState(host.preferredMode()));
  const [loading, setLoading] = useState(false);

  // Entries are read-only for now, so nothing is ever pending; the editor's autosave plugs in here.
  const flushAutosave = useCallback(async () => undefined, []);
  const cancelAutosave = useCallback(() => undefined, []);

  const openEntry = useCallback(
    async (path: string) => {
      const root = hostRef.current.projectRoot();
      if (!root) return;
      await flushAutosave();
      setLoading(true);
      try {
        const parts = await invoke<MarkdownParts>('read_content_file', { projectRoot: root, relativePath: path });
        if (hostRef.current.projectRoot() !== root) return;
        const opened = openedEntryState(path, parts, hostRef.current.preferredMode() === 'yaml', Date.now());
        setEntryState(opened);
        if (opened.yamlError === null) hostRef.current.entryOpened(path, opened.frontmatterData);
      } catch (error) {
        hostRef.current.showError(friendlyMessage(error));
      } finally {
        setLoading(false);
      }
    },
    [flushAutosave],
  );

  const clearEntry = useCallback(() => setEntryState(emptyEntryState(hostRef.current.preferredMode())), []);
  const setEntry = useCallback((change: (entry: EntryState) => EntryState) => setEntryState(change), []);

  return { entry, loading, openEntry, flushAutosave, cancelAutosave, clearEntry, setEntry };
}
