// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { invoke } from '../lib/bridge';
import type { SchemaMap } from '../lib/schema';
import type { ShowToast } from '../widgets/useToasts';
import type { GitRepoStatus } from './gitStatus';
import { PublishDialog } from './PublishDialog';
import { usePublish, type PublishHost } from './usePublish';

vi.mock('../lib/bridge', () => ({ invoke: vi.fn() }));

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

// The core: entries on disk by content path, and the commit answer (or a held call).
let files: Map<string, { frontmatter: string; body: string }>;
let commit: () => Promise<unknown>;
let status: GitRepoStatus;
let calls: string[];
let showToast: Mock<ShowToast>;

beforeEach(() => {
  files = new Map([['blog/a.md', { frontmatter: 'title: A', body: 'Body\n' }]]);
  commit = async () => ({ committed: true, pushed: true, commitMessage: 'x', error: null });
  status = { isRepo: true, branch: 'main', hasChanges: true, hasRemote: false, changedFiles: [' M src/content/blog/a.md'] };
  calls = [];
  showToast = vi.fn<ShowToast>();
  vi.mocked(invoke).mockImplementation(async (command: string, args: Record<string, unknown> = {}) => {
    calls.push(command);
    if (command === 'read_content_file') {
      const file = files.get(String(args.relativePath));
      if (!file) throw 'No such file';
      return { ...file, mtimeMs: 1 } as never;
    }
    if (command === 'git_commit_and_push') {
      calls.push(`message:${String(args.message)}`);
      return (await commit()) as never;
    }
    throw `Unexpected command ${command}`;
  });
});

afterEach(() => {
  cleanup();
  vi.mocked(invoke).mockReset();
});

const schema: SchemaMap = { blog: { properties: { title: { type: 'string' } }, required: ['title'] } };

function Harness({ host }: { host: PublishHost }) {
  const publish = usePublish(host);
  return (
    <>
      <button type="button" onClick={() => void publish.start()}>
        Start
      </button>
      <output data-testid="running">{String(publish.running)}</output>
      {publish.dialog && <PublishDialog dialog={publish.dialog} busy={publish.busy} />}
    </>
  );
}

function setup() {
  const host: PublishHost = {
    projectRoot: () => '/site',
    saveIfDirty: vi.fn(async () => {
      calls.push('save');
    }),
    refreshGitStatus: vi.fn(async () => {
      calls.push('status');
      return status;
    }),
    schema: () => schema,
    showToast,
  };
  render(<Harness host={host} />);
  return host;
}

async function start() {
  await act(async () => {
    fireEvent.click(screen.getByText('Start'));
  });
}

const messageInput = () => screen.getByLabelText<HTMLInputElement>('Publish message');

describe('starting a publish', () => {
  it('saves, then asks git, and stops with a notice when nothing changed', async () => {
    status = { ...status, hasChanges: false, changedFiles: [] };
    setup();
    await start();
    expect(calls).toEqual(['save', 'status']);
    expect(showToast).toHaveBeenCalledWith('info', 'Nothing to publish — save your work first.');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('stops on the first blocking issue without opening the dialog', async () => {
    files.set('blog/b.md', { frontmatter: 'draft: true', body: '' });
    status = { ...status, changedFiles: [' M src/content/blog/b.md', '?? src/content/blog/c.md'] };
    setup();
    await start();
    expect(showToast).toHaveBeenCalledWith('error', 'Fix before publishing: blog/b.md — Missing title');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByTestId('running').textContent).toBe('false');
  });

  it('opens the dialog with the changes, the warnings and a prefilled message', async () => {
    status = { ...status, changedFiles: [' M src/content/blog/a.md', '?? src/content/blog/gone.md', ' M astro.config.mjs'] };
    setup();
    await start();
    const dialog = screen.getByRole('dialog', { name: 'Publish changes' });
    expect(dialog.textContent).toContain('Branch: main (no remote)');
    expect(within(dialog).getByText('3 changed files')).toBeTruthy();
    expect(within(dialog).getByText('?? src/content/blog/gone.md')).toBeTruthy();
    expect(within(dialog).getByText('Warnings (you can still publish)')).toBeTruthy();
    expect(dialog.textContent).toContain('blog/gone.md — Could not read file for checks (unsaved or missing).');
    expect(messageInput().value).toBe('Update a');
    expect(document.activeElement).toBe(messageInput());
  });
});

describe('the publish action', () => {
  it('commits the trimmed message on Enter, reports success, closes and refreshes', async () => {
    const host = setup();
    await start();
    fireEvent.change(messageInput(), { target: { value: '  New post  ' } });
    await act(async () => {
      fireEvent.keyDown(messageInput(), { key: 'Enter' });
    });
    expect(calls).toContain('message:New post');
    expect(showToast).toHaveBeenCalledWith('success', 'Published — changes are on the remote.');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(host.refreshGitStatus).toHaveBeenCalledTimes(2);
  });

  it('does nothing with a blank message', async () => {
    setup();
    await start();
    fireEvent.change(messageInput(), { target: { value: '   ' } });
    expect(screen.getByText<HTMLButtonElement>('Publish').disabled).toBe(true);
    await act(async () => {
      fireEvent.keyDown(messageInput(), { key: 'Enter' });
    });
    expect(calls).not.toContain('git_commit_and_push');
  });

  it('closes on an answer that carries an error, showing it friendly', async () => {
    commit = async () => ({ committed: false, pushed: false, error: 'Nothing to commit — all files are up to date.' });
    setup();
    await start();
    await act(async () => {
      fireEvent.click(screen.getByText('Publish'));
    });
    expect(showToast).toHaveBeenCalledWith('error', 'Nothing to publish — there are no saved changes in Git yet.');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('is busy while the call runs and stays open when the call fails', async () => {
    const held = deferred<unknown>();
    commit = () => held.promise;
    setup();
    await start();
    await act(async () => {
      fireEvent.click(screen.getByText('Publish'));
    });
    expect(screen.getByText<HTMLButtonElement>('Working…').disabled).toBe(true);
    expect(screen.getByText<HTMLButtonElement>('Cancel').disabled).toBe(true);
    expect(screen.getByTestId('running').textContent).toBe('true');

    await act(async () => {
      held.reject('Bridge request failed: network down');
    });
    expect(showToast).toHaveBeenCalledWith(
      'error',
      'You seem offline or the server could not be reached. Your work is still saved on this computer.',
    );
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(screen.getByText<HTMLButtonElement>('Publish').disabled).toBe(false);
    expect(screen.getByTestId('running').textContent).toBe('false');
  });
});
