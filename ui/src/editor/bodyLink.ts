// Between the body editor and the open-entry session while the writer types. The editor's `Text`
// holds the body; a keystroke only says that it changed. The string the session saves is built
// when something needs it (an autosave, a save, a switch), never once per key, and the root does
// not render per key.
import type { Text } from '@codemirror/state';

// The entry the editor shows and its text.
export type BodySource = { path: string | null; doc: Text };

export class BodyLink {
  private source: (() => BodySource) | null = null;
  private readonly watchers = new Set<() => void>();
  private last: { doc: Text; text: string } | null = null;

  constructor(private readonly onEdit: (path: string | null) => void) {}

  // The editor, once built (null when it goes).
  attach(source: (() => BodySource) | null): void {
    this.source = source;
  }

  // The writer changed the text.
  edited(path: string | null): void {
    this.onEdit(path);
    for (const watcher of this.watchers) watcher();
  }

  current(): BodySource | null {
    return this.source?.() ?? null;
  }

  // The text as one string; the last one built is kept, so the session and the editor, which
  // both compare it with the entry's body after a save, join the lines once.
  stringOf(doc: Text): string {
    if (this.last?.doc !== doc) this.last = { doc, text: doc.toString() };
    return this.last.text;
  }

  // Called after every edit; answers the function that stops the calls.
  watch(watcher: () => void): () => void {
    this.watchers.add(watcher);
    return () => this.watchers.delete(watcher);
  }
}
