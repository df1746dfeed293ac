// The settings store (tessaline-settings.json in the app's data folder) and the page's local
// storage. Local storage belongs to the page's origin, and the desktop window's origin carries
// the bridge's port, which changes at every start: so every local preference is also mirrored
// into the store and put back at start when local storage lost it.
import { invoke } from '../lib/bridge';

export async function storeGet(key: string): Promise<unknown> {
  return invoke('shell_store_get', { key });
}

// Every write is saved at once, so a crash never loses a preference.
export async function storeSet(key: string, value: unknown): Promise<void> {
  await invoke('shell_store_set', { key, value });
  await invoke('shell_store_save');
}

let objectUpdates: Promise<unknown> = Promise.resolve();

// Read-modify-write of one stored object, one at a time, so two writers (the recent list and
// the view session) never undo each other.
export function updateStoredObject(key: string, change: (stored: unknown) => unknown): Promise<void> {
  const run = objectUpdates.then(async () => {
    const stored = await storeGet(key);
    await storeSet(key, change(stored));
  });
  objectUpdates = run.catch(() => undefined);
  return run;
}

export const LOCAL_KEYS = {
  theme: 'tessaline-theme',
  editorTab: 'tessaline-editor-tab',
  frontmatterMode: 'tessaline-frontmatter-mode',
  spellcheck: 'tessaline-spellcheck',
} as const;

export const MIRROR_KEY = 'localPreferences';

export function readLocal(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function readAllLocal(): Record<string, string> {
  const values: Record<string, string> = {};
  for (const key of Object.values(LOCAL_KEYS)) {
    const value = readLocal(key);
    if (value !== null) values[key] = value;
  }
  return values;
}

let mirrorWrite: Promise<void> = Promise.resolve();

export function writeLocal(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // A full or disabled local storage only costs the preference.
  }
  const snapshot = readAllLocal();
  mirrorWrite = mirrorWrite.then(() => storeSet(MIRROR_KEY, snapshot)).catch(() => undefined);
}

// Puts mirrored preferences back into an empty local storage. Answers whether anything changed.
export async function restoreLocalFromStore(read: Promise<unknown> = storeGet(MIRROR_KEY)): Promise<boolean> {
  const mirrored = await read.catch(() => null);
  if (typeof mirrored !== 'object' || mirrored === null || Array.isArray(mirrored)) return false;
  let changed = false;
  for (const key of Object.values(LOCAL_KEYS)) {
    const value = (mirrored as Record<string, unknown>)[key];
    if (typeof value === 'string' && readLocal(key) === null) {
      try {
        window.localStorage.setItem(key, value);
        changed = true;
      } catch {
        return changed;
      }
    }
  }
  return changed;
}
