// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke } from '../lib/bridge';
import { useEntrySession, type EntrySessionHost } from './useEntrySession';

// The core's side of reading and writing, in memory: a write carrying an old stamp is refused,
// and each write can be held open to see what the interface does meanwhile.
vi.mock('../lib/bridge', () => ({ invoke: vi.fn() }));

type Disk = { files: Map<string, { text: string; mtime: number }>; writes: Array<{ expected: unknown }>; slow: boolean };
let disk: Disk;
let releaseWrite: Array<() => void>;

function split(text: string) {
  const match = /^---\n([\s\S]*?)\n---\n([\s\S]*)$/.exec(text);
  return match ? { frontmatter: match[1] ?? '', body: match[2] ?? '' } : { frontmatter: '', body: text };
}

beforeEach(() => {
  disk = { files: new Map([['notes/a.md', { text: '---\ntitle: A\n---\n\nBody\n', mtime: 1 }], ['notes/b.md', { text: 'B\n', mtime: 1 }]]), writes: [], slow: false };
  releaseWrite = [];
  vi.mocked(invoke).mockImplementation(async (command: string, args: Record<string, unknown> = {}) => {
    const file = disk.files.get(String(args.relativePath));
    if (!file) throw `No such file: ${String(args.relativePath)}`;
    if (command === 'read_content_file') return { ...split(file.text), mtimeMs: file.mtime } as never;
    if (command === 'write_content_file') {
      disk.writes.push({ expected: args.expectedMtimeMs });
      if (disk.slow) await new Promise<void>((resolve) => releaseWrite.push(resolve));
      if (args.expectedMtimeMs !== null && args.expectedMtimeMs !== file.mtime) {
        return { ok: false, conflict: true, theirContent: file.text, mtimeMs: file.mtime } as never;
      }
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

function host(overrides: Partial<EntrySessionHost> = {}): EntrySessionHost {
  return {
    projectRoot: () => '/site',
    preferredMode: () => 'form',
    showError: vi.fn(),
    entryStatusChanged: vi.fn(),
    saved: vi.fn(),
    confirmDiscard: vi.fn(async () => false),
    ...overrides,
  };
}

async function openA(options: Partial<EntrySessionHost> = {}) {
  const rendered = renderHook(() => useEntrySession(host(options)));
  await act(() => rendered.result.current.openEntry('notes/a.md'));
  return rendered;
}

const type = (result: { current: ReturnType<typeof useEntrySession> }, body: string) =>
  act(() => result.current.setEntry((entry) => ({ ...entry, body })));

describe('saving', () => {
  it('queues a manual save behind a running autosave instead of colliding with its stamp', async () => {
    const { result } = await openA();
    disk.slow = true;
    await type(result, 'First edit\n');
    let first!: Promise<void>;
    act(() => {
      first = result.current.saveNow();
    });
    await vi.waitFor(() => expect(releaseWrite).toHaveLength(1));
    await type(result, 'Second edit\n');
    let second!: Promise<void>;
    act(() => {
      second = result.current.saveNow();
    });
    releaseWrite.shift()?.();
    await vi.waitFor(() => expect(releaseWrite).toHaveLength(1));
    releaseWrite.shift()?.();
    await act(async () => {
      await first;
      await second;
    });

    expect(disk.writes.map((write) => write.expected)).toEqual([1, 2]);
    expect(result.current.entry.conflictText).toBeNull();
    expect(disk.files.get('notes/a.md')?.text).toBe('---\ntitle: A\n---\n\nSecond edit\n');
    expect(result.current.dirty).toBe(false);
  });

  it('writes 800 ms after the last change, not before', async () => {
    vi.useFakeTimers();
    const { result } = await openA();
    expect(result.current.dirty).toBe(false);
    for (const text of ['O', 'On', 'One']) {
      await type(result, text);
      await act(() => vi.advanceTimersByTimeAsync(500));
    }
    expect(disk.writes).toHaveLength(0);
    expect(result.current.activity.autosavePending).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(300));
    expect(disk.writes).toHaveLength(1);
    expect(disk.files.get('notes/a.md')?.text).toBe('---\ntitle: A\n---\n\nOne');
  });

  it('holds a refused text back until the next edit, and asks before dropping it', async () => {
    vi.useFakeTimers();
    const confirmDiscard = vi.fn(async () => false);
    const { result } = await openA({ confirmDiscard });
    const file = disk.files.get('notes/a.md');
    if (file) file.mtime = 7; // another program wrote the file
    await type(result, 'Mine\n');
    await act(() => vi.advanceTimersByTimeAsync(800));
    expect(result.current.entry.conflictText).toBe('---\ntitle: A\n---\n\nBody\n');

    act(() => result.current.dismissConflict());
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(disk.writes).toHaveLength(1);

    await act(() => result.current.openEntry('notes/b.md'));
    expect(confirmDiscard).toHaveBeenCalledWith('a.md');
    expect(result.current.entry.selectedPath).toBe('notes/a.md');

    confirmDiscard.mockResolvedValueOnce(true);
    await act(() => result.current.openEntry('notes/b.md'));
    expect(result.current.entry.selectedPath).toBe('notes/b.md');
    expect(disk.writes).toHaveLength(1);
  });

  it('flushes a pending autosave before another entry opens', async () => {
    vi.useFakeTimers();
    const { result } = await openA();
    await type(result, 'Changed\n');
    await act(() => result.current.openEntry('notes/b.md'));
    expect(disk.files.get('notes/a.md')?.text).toBe('---\ntitle: A\n---\n\nChanged\n');
    expect(result.current.entry.selectedPath).toBe('notes/b.md');
  });
});
