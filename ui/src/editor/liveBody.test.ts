// @vitest-environment jsdom
// The session with the body held by the editor: keystrokes reported through the link, the text
// taken only when an autosave, a save or a switch needs it.
import { Text } from '@codemirror/state';
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke } from '../lib/bridge';
import { AUTOSAVE_DELAY_MS, useEntrySession, type EntrySessionHost } from './useEntrySession';

vi.mock('../lib/bridge', () => ({ invoke: vi.fn() }));

type File = { text: string; mtime: number };
let files: Map<string, File>;
let writes: string[];
let heldWrites: Array<() => void>;
let slow: boolean;

beforeEach(() => {
  files = new Map([
    ['notes/a.md', { text: '---\ntitle: A\n---\n\nΑρχή\n', mtime: 1 }],
    ['notes/b.md', { text: 'B\n', mtime: 1 }],
  ]);
  writes = [];
  heldWrites = [];
  slow = false;
  vi.mocked(invoke).mockImplementation(async (command: string, args: Record<string, unknown> = {}) => {
    const file = files.get(String(args.relativePath));
    if (!file) throw `No such file: ${String(args.relativePath)}`;
    if (command === 'read_content_file') {
      const match = /^---\n([\s\S]*?)\n---\n([\s\S]*)$/.exec(file.text);
      const parts = match ? { frontmatter: match[1] ?? '', body: match[2] ?? '' } : { frontmatter: '', body: file.text };
      return { ...parts, mtimeMs: file.mtime } as never;
    }
    if (command === 'write_content_file') {
      if (slow) await new Promise<void>((resolve) => heldWrites.push(resolve));
      writes.push(String(args.content));
      file.text = String(args.content);
      file.mtime += 1;
      return { ok: true, conflict: false, theirContent: null, mtimeMs: file.mtime } as never;
    }
    throw `Unexpected command ${command}`;
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.mocked(invoke).mockReset();
});

const host = (): EntrySessionHost => ({
  projectRoot: () => '/site',
  preferredMode: () => 'form',
  showError: vi.fn(),
  entryStatusChanged: vi.fn(),
  saved: vi.fn(),
  confirmDiscard: vi.fn(async () => true),
});

// The session and an editor standing in for CodeMirror: its own Text, edits reported as the body
// editor reports them, never as a string.
async function openWithEditor(path = 'notes/a.md') {
  let renders = 0;
  const rendered = renderHook(() => {
    renders += 1;
    return useEntrySession(host());
  });
  const session = () => rendered.result.current;
  await act(() => session().openEntry(path));
  const editor = { path: session().entry.selectedPath, doc: Text.of(session().entry.body.split('\n')) };
  session().bodyLink.attach(() => editor);
  const type = (text: string, at = editor.doc.length) =>
    act(() => {
      editor.doc = editor.doc.replace(at, at, Text.of(text.split('\n')));
      session().bodyLink.edited(editor.path);
    });
  const erase = (count: number) =>
    act(() => {
      editor.doc = editor.doc.replace(editor.doc.length - count, editor.doc.length, Text.empty);
      session().bodyLink.edited(editor.path);
    });
  return { session, editor, type, erase, renders: () => renders };
}

describe('a body held by the editor', () => {
  it('renders once for a run of keystrokes and writes the editor’s text 800 ms after the last', async () => {
    vi.useFakeTimers();
    const { session, type, renders } = await openWithEditor();
    const before = renders();
    for (const key of ['ñ', 'o', ' ', '日', '本']) {
      await type(key);
      await act(() => vi.advanceTimersByTimeAsync(100));
    }
    // The first key marks the entry changed and the autosave pending; the others render nothing.
    expect(renders() - before).toBeLessThanOrEqual(2);
    expect(session().dirty).toBe(true);
    expect(session().activity.autosavePending).toBe(true);
    expect(session().entry.body).toBe('Αρχή\n');
    expect(writes).toEqual([]);

    await act(() => vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS - 101));
    expect(writes).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(writes).toEqual(['---\ntitle: A\n---\n\nΑρχή\nño 日本']);
    expect(session().dirty).toBe(false);
    expect(session().activity.autosavePending).toBe(false);
    // One write: taking the text does not arm the autosave again.
    await act(() => vi.advanceTimersByTimeAsync(5 * AUTOSAVE_DELAY_MS));
    expect(writes).toHaveLength(1);
  });

  it('writes nothing when the edits were taken back before the autosave', async () => {
    vi.useFakeTimers();
    const { session, type, erase } = await openWithEditor();
    await type('xy');
    await erase(2);
    expect(session().dirty).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS));
    expect(writes).toEqual([]);
    expect(session().dirty).toBe(false);
    expect(session().activity.autosavePending).toBe(false);
  });

  it('keeps the keystrokes typed while a save runs, and writes them next', async () => {
    vi.useFakeTimers();
    const { session, type } = await openWithEditor();
    slow = true;
    await type('one');
    await act(() => vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS));
    expect(heldWrites).toHaveLength(1);
    await type(' two');
    slow = false;
    await act(async () => heldWrites.shift()?.());
    expect(writes).toEqual(['---\ntitle: A\n---\n\nΑρχή\none']);
    expect(session().dirty).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS));
    expect(writes.at(-1)).toBe('---\ntitle: A\n---\n\nΑρχή\none two');
    expect(session().dirty).toBe(false);
  });

  it.each([
    ['a manual save', (s: ReturnType<typeof useEntrySession>) => s.saveNow()],
    ['a flush', (s: ReturnType<typeof useEntrySession>) => s.flushAutosave()],
    ['opening another entry', (s: ReturnType<typeof useEntrySession>) => s.openEntry('notes/b.md')],
  ])('takes the editor’s text at once for %s', async (_name, run) => {
    vi.useFakeTimers();
    const { session, type } = await openWithEditor();
    await type('!');
    await act(() => run(session()));
    expect(files.get('notes/a.md')?.text).toBe('---\ntitle: A\n---\n\nΑρχή\n!');
    await act(() => vi.advanceTimersByTimeAsync(5 * AUTOSAVE_DELAY_MS));
    expect(writes).toHaveLength(1);
  });

  it('ignores an edit reported for an entry that is no longer open', async () => {
    vi.useFakeTimers();
    const { session, editor, type } = await openWithEditor();
    await act(() => session().openEntry('notes/b.md'));
    await type('late');
    expect(session().dirty).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS));
    expect(writes).toEqual([]);
    expect(editor.path).toBe('notes/a.md');
  });

  it('changes the body revision when the body is set from outside, even to a text it had before', async () => {
    const { session, type } = await openWithEditor();
    const opened = session().bodyRevision;
    await type(' edited');
    // Reloading from disk gives back the text the entry was opened with.
    await act(() => session().openEntry('notes/a.md', { discardEdits: true }));
    expect(session().entry.body).toBe('Αρχή\n');
    expect(session().bodyRevision).not.toBe(opened);
    expect(session().dirty).toBe(false);
  });
});
