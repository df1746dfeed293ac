// The open entry and everything that writes it back: opening, the autosave cycle, saving with the
// modification-stamp check, the conflict with a changed file, and the hold that keeps a refused
// or loaded text from being written again at once. Opening and saving live only here.
//
// While the writer types, the body editor holds the body (`BodyLink`): a keystroke re-arms the
// autosave and, once, marks the entry changed; the text is taken into the entry only when
// something needs it (an autosave, a save, a flush, another change of the entry).
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { invoke } from '../lib/bridge';
import { fileNameOf } from '../lib/entryPaths';
import { loadEditors } from './editorModules';
import { friendlyMessage } from '../lib/friendlyMessage';
import type { FrontmatterData } from '../lib/frontmatter';
import { BodyLink } from './bodyLink';
import {
  composedDocument,
  emptyEntryState,
  openedEntryState,
  statusData,
  type EntryState,
  type FrontmatterMode,
} from './entryState';

export const AUTOSAVE_DELAY_MS = 800;

export type SearchHit = { path: string; line: number; col: number };

export type EntrySessionHost = {
  projectRoot: () => string | null;
  preferredMode: () => FrontmatterMode;
  showError: (message: string) => void;
  entryStatusChanged: (path: string, data: FrontmatterData) => void;
  saved: () => void;
  // Asks whether edits that were held back may be dropped; resolves true to go on.
  confirmDiscard: (fileName: string) => Promise<boolean>;
};

export type SaveActivity = { saving: boolean; autosavePending: boolean };

export type EntrySession = {
  // The entry as last taken from the editor; `dirty` also counts edits not taken yet.
  entry: EntryState;
  document: string;
  dirty: boolean;
  activity: SaveActivity;
  loading: boolean;
  jump: { path: string; hit: SearchHit; id: number } | null;
  openEntry: (path: string, options?: { discardEdits?: boolean }) => Promise<void>;
  saveNow: (options?: { forced?: boolean }) => Promise<void>;
  flushAutosave: () => Promise<void>;
  cancelAutosave: () => void;
  // Before leaving the entry (another project): writes what is pending, asks about held edits.
  leaveEntry: () => Promise<boolean>;
  clearEntry: () => void;
  setEntry: (change: (entry: EntryState) => EntryState) => void;
  dismissConflict: () => void;
  holdDocument: (document: string) => void;
  setPendingJump: (hit: SearchHit) => void;
  bodyLink: BodyLink;
  // Changes when the body is set from outside the editor (opening, a snapshot), so the editor
  // takes it even when the text equals a body it had before.
  bodyRevision: number;
};

export function useEntrySession(host: EntrySessionHost): EntrySession {
  const hostRef = useRef(host);
  hostRef.current = host;
  const [entry, setEntryState] = useState<EntryState>(() => emptyEntryState(host.preferredMode()));
  const entryRef = useRef(entry);
  const [loading, setLoading] = useState(false);
  const [activity, setActivity] = useState<SaveActivity>({ saving: false, autosavePending: false });
  const [jump, setJump] = useState<EntrySession['jump']>(null);

  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const hold = useRef<string | null>(null);
  const pendingJump = useRef<SearchHit | null>(null);
  // Saves of the entry run one after another, each with the stamp the one before brought back,
  // so a manual save during an autosave is never refused as a conflict with our own write.
  const saveQueue = useRef<Promise<void>>(Promise.resolve());
  const savesRunning = useRef(0);

  // Edits in the editor not yet taken into the entry; shown (`liveEdited`) as a changed entry.
  const liveEdits = useRef(false);
  const [liveEdited, setLiveEdited] = useState(false);
  const [bodyRevision, setBodyRevision] = useState(0);
  const pendingShown = useRef(false);
  // The entry a bare take of the editor's text produced: its new document does not re-arm the
  // autosave, as the keystrokes already did.
  const takenEntry = useRef<EntryState | null>(null);
  const link = useRef<BodyLink | null>(null);

  const setPending = useCallback((on: boolean) => {
    if (pendingShown.current === on) return;
    pendingShown.current = on;
    setActivity((a) => ({ ...a, autosavePending: on }));
  }, []);

  // The entry with the editor's text in it, when the writer changed it.
  const withLiveBody = useCallback((current: EntryState): EntryState => {
    if (!liveEdits.current) return current;
    liveEdits.current = false;
    setLiveEdited(false);
    const source = link.current?.current();
    if (!source || source.path !== current.selectedPath || link.current === null) return current;
    const body = link.current.stringOf(source.doc);
    return body === current.body ? current : { ...current, body };
  }, []);

  const takeLiveBody = useCallback((): EntryState => {
    const before = entryRef.current;
    const next = withLiveBody(before);
    if (next !== before) {
      entryRef.current = next;
      takenEntry.current = next;
      setEntryState(next);
    }
    return next;
  }, [withLiveBody]);

  const setEntry = useCallback(
    (change: (entry: EntryState) => EntryState) => {
      const before = entryRef.current;
      const current = withLiveBody(before);
      const next = change(current);
      if (next === before) return;
      if (next.body !== current.body || next.selectedPath !== current.selectedPath) setBodyRevision((r) => r + 1);
      entryRef.current = next;
      setEntryState(next);
    },
    [withLiveBody],
  );

  const document = useMemo(() => composedDocument(entry), [entry]);
  const dirty = entry.selectedPath !== null && (liveEdited || document !== entry.savedBaseline);

  const writeOnce = useCallback(async (forced: boolean) => {
    const root = hostRef.current.projectRoot();
    const current = takeLiveBody();
    const path = current.selectedPath;
    if (!root || path === null) return;
    if (current.conflictText !== null && !forced) return;
    setEntry((e) => (e.saveError === null ? e : { ...e, saveError: null }));
    const content = composedDocument(current);
    try {
      const answer = await invoke('write_content_file', {
        projectRoot: root,
        relativePath: path,
        content,
        expectedMtimeMs: forced ? null : current.diskMtime,
      });
      if (entryRef.current.selectedPath !== path || hostRef.current.projectRoot() !== root) return;
      if (!answer.ok && answer.conflict && answer.theirContent !== null) {
        setEntry((e) => ({ ...e, conflictText: answer.theirContent }));
        return;
      }
      setEntry((e) => ({
        ...e,
        diskMtime: answer.ok && answer.mtimeMs !== null ? answer.mtimeMs : e.diskMtime,
        conflictText: null,
        savedBaseline: content,
        lastSavedAt: Date.now(),
      }));
      hostRef.current.saved();
      hostRef.current.entryStatusChanged(path, statusData(entryRef.current));
    } catch (error) {
      if (entryRef.current.selectedPath === path) setEntry((e) => ({ ...e, saveError: String(error) }));
      hostRef.current.showError(friendlyMessage(error));
    }
  }, [setEntry, takeLiveBody]);

  const saveNow = useCallback(
    (options: { forced?: boolean } = {}) => {
      savesRunning.current += 1;
      setActivity((a) => ({ ...a, saving: true }));
      const run = saveQueue.current.then(() => writeOnce(options.forced === true));
      saveQueue.current = run.finally(() => {
        savesRunning.current -= 1;
        if (savesRunning.current === 0) setActivity((a) => ({ ...a, saving: false }));
      });
      return saveQueue.current;
    },
    [writeOnce],
  );

  const clearTimer = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    const wasPending = timer.current !== null;
    timer.current = null;
    setPending(false);
    return wasPending;
  }, [setPending]);

  // The autosave's moment: the editor's text is taken now, and written if it still differs.
  const autosave = useCallback(() => {
    timer.current = null;
    setPending(false);
    const current = takeLiveBody();
    if (current.selectedPath === null || current.conflictText !== null) return;
    const doc = composedDocument(current);
    if (doc === current.savedBaseline || hold.current === doc) return;
    void saveNow();
  }, [setPending, takeLiveBody, saveNow]);

  const armAutosave = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    setPending(true);
    timer.current = setTimeout(autosave, AUTOSAVE_DELAY_MS);
  }, [setPending, autosave]);

  const flushAutosave = useCallback(async () => {
    if (clearTimer()) await saveNow();
    else await saveQueue.current;
  }, [clearTimer, saveNow]);

  const cancelAutosave = useCallback(() => {
    clearTimer();
  }, [clearTimer]);

  // A keystroke: no work that grows with the text. The entry shows as changed the first time.
  const edited = useCallback(
    (path: string | null) => {
      const current = entryRef.current;
      if (current.selectedPath === null || path !== current.selectedPath) return;
      if (!liveEdits.current) {
        liveEdits.current = true;
        setLiveEdited(true);
      }
      // The writer edited: a held text is held no longer.
      hold.current = null;
      if (current.conflictText === null) armAutosave();
    },
    [armAutosave],
  );
  const editedRef = useRef(edited);
  editedRef.current = edited;
  link.current ??= new BodyLink((path) => editedRef.current(path));

  // Arms the autosave: 800 ms after the last change of the document or of the entry's state.
  useEffect(() => {
    clearTimer();
    const taken = takenEntry.current === entry;
    takenEntry.current = null;
    if (taken) return undefined;
    if (entry.selectedPath === null || !dirty || entry.conflictText !== null) return undefined;
    if (hold.current !== null) {
      if (hold.current === document) return undefined;
      hold.current = null;
    }
    armAutosave();
    return () => {
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = null;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `entry` only tells a take of the editor's text from other changes
  }, [document, dirty, entry.selectedPath, entry.conflictText, entry.diskMtime, entry.mode, clearTimer, armAutosave]);

  // Edits held back (a dismissed conflict, a loaded snapshot) are not written by a flush.
  const heldEditsPresent = useCallback(() => {
    const current = takeLiveBody();
    return (
      current.selectedPath !== null &&
      hold.current !== null &&
      composedDocument(current) !== current.savedBaseline
    );
  }, [takeLiveBody]);

  const leaveEntry = useCallback(async () => {
    await flushAutosave();
    const current = takeLiveBody();
    if (!heldEditsPresent() && current.conflictText === null) return true;
    if (current.conflictText !== null && composedDocument(current) === current.savedBaseline) return true;
    return hostRef.current.confirmDiscard(fileNameOf(current.selectedPath ?? ''));
  }, [flushAutosave, heldEditsPresent, takeLiveBody]);

  const openEntry = useCallback(
    async (path: string, options: { discardEdits?: boolean } = {}) => {
      const root = hostRef.current.projectRoot();
      if (!root) return;
      if (options.discardEdits === true) cancelAutosave();
      else if (!(await leaveEntry())) return;
      hold.current = null;
      setLoading(true);
      try {
        // The editors and the frontmatter codec come with the first entry opened.
        const [parts] = await Promise.all([
          invoke('read_content_file', { projectRoot: root, relativePath: path }),
          loadEditors(),
        ]);
        if (hostRef.current.projectRoot() !== root) return;
        const opened = openedEntryState(path, parts, hostRef.current.preferredMode() === 'yaml', Date.now());
        setEntry(() => opened);
        if (opened.yamlError === null) hostRef.current.entryStatusChanged(path, opened.frontmatterData);
        const hit = pendingJump.current;
        pendingJump.current = null;
        if (hit && hit.path === path) setJump({ path, hit, id: Date.now() });
      } catch (error) {
        hostRef.current.showError(friendlyMessage(error));
      } finally {
        setLoading(false);
      }
    },
    [cancelAutosave, leaveEntry, setEntry],
  );

  const clearEntry = useCallback(() => {
    cancelAutosave();
    hold.current = null;
    setEntry(() => emptyEntryState(hostRef.current.preferredMode()));
  }, [cancelAutosave, setEntry]);

  const dismissConflict = useCallback(() => {
    hold.current = composedDocument(takeLiveBody());
    setEntry((e) => ({ ...e, conflictText: null }));
  }, [setEntry, takeLiveBody]);

  const holdDocument = useCallback((doc: string) => {
    hold.current = doc;
  }, []);

  const setPendingJump = useCallback((hit: SearchHit) => {
    pendingJump.current = hit;
  }, []);

  return {
    entry,
    document,
    dirty,
    activity,
    loading,
    jump,
    openEntry,
    saveNow,
    flushAutosave,
    cancelAutosave,
    leaveEntry,
    clearEntry,
    setEntry,
    dismissConflict,
    holdDocument,
    setPendingJump,
    bodyLink: link.current,
    bodyRevision,
  };
}
