// The save-status text in the header. Recomputed on every state change and on a ticker, so it
// only needs the state and the current time.

export type SaveStatusState = {
  saveError: string | null;
  saving: boolean;
  autosavePending: boolean;
  dirty: boolean;
  lastSavedAt: number | null;
};

export type SaveStatus = { kind: 'error' | 'text'; text: string };

export function saveStatusText(state: SaveStatusState, now: number): SaveStatus {
  if (state.saveError !== null) return { kind: 'error', text: 'Save failed — retry' };
  if (state.saving) return { kind: 'text', text: 'Saving…' };
  if (state.autosavePending && state.dirty) return { kind: 'text', text: 'Unsaved…' };
  if (state.lastSavedAt === null) return { kind: 'text', text: '…' };
  // A clock that stepped backwards gives a negative age; that still reads "just now".
  const seconds = Math.floor((now - state.lastSavedAt) / 1000);
  if (seconds < 8) return { kind: 'text', text: 'Saved just now' };
  if (seconds < 60) return { kind: 'text', text: `Saved ${seconds}s ago` };
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return { kind: 'text', text: `Saved ${minutes}m ago` };
  return { kind: 'text', text: `Saved ${Math.floor(minutes / 60)}h ago` };
}
