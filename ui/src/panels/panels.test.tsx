// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { invoke } from '../lib/bridge';
import type { ConfirmRequest } from '../widgets/ConfirmDialog';
import type { ShowToast } from '../widgets/useToasts';
import { FindPanel } from './FindPanel';
import type { SearchHit } from './findRules';
import { HistoryPanel } from './HistoryPanel';
import { TrashPanel } from './TrashPanel';
import type { TrashEntry } from './trashRules';
import { useFind, type FindModel } from './useFind';

// The core's answers, per command; every call is recorded in order.
vi.mock('../lib/bridge', () => ({ invoke: vi.fn() }));

type Args = Record<string, unknown>;
type Answer = (args: Args) => unknown;
let answers: Record<string, Answer>;
let calls: Array<[string, Args]>;
let showToast: Mock<ShowToast>;

const hit = (path: string, line = 1): SearchHit => ({ path, line, col: 1, preview: `line ${line}` });
const sent = (command: string) => calls.filter(([name]) => name === command).map(([, args]) => args);

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((yes) => {
    resolve = yes;
  });
  return { promise, resolve };
}

beforeEach(() => {
  answers = {};
  calls = [];
  showToast = vi.fn<ShowToast>();
  vi.mocked(invoke).mockImplementation(async (command: string, args: Args = {}) => {
    calls.push([command, args]);
    const answer = answers[command];
    if (!answer) throw `Unexpected command ${command}`;
    return (await answer(args)) as never;
  });
});

afterEach(() => {
  cleanup();
});

describe('Find in project', () => {
  let root: string | null;
  let refresh: Mock<() => Promise<void>>;
  let model: FindModel | null;

  function Harness() {
    model = useFind({ projectRoot: () => root, showToast, refreshListingAndGit: refresh });
    return <FindPanel model={model} onClose={() => {}} onOpenHit={() => {}} />;
  }

  beforeEach(() => {
    root = '/site';
    refresh = vi.fn(async () => {});
    model = null;
  });

  const type = (placeholder: string, text: string) =>
    fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value: text } });
  const press = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
  const idle = () => waitFor(() => expect(screen.queryByText('Searching…')).toBeNull());
  const hitButtons = () => within(screen.getByRole('list', { name: 'Matches' })).getAllByRole('button');

  it('searches again before replacing when only the Regex box changed', async () => {
    answers.project_search = (args) => (args.useRegex ? [hit('a.md'), hit('b.md'), hit('a.md', 2)] : [hit('plain.md')]);
    answers.project_replace_in_files = () => ['a.md', 'b.md'];
    render(<Harness />);

    type('Search…', 'c.t');
    type('Replace with…', ' dog ');
    press('Find');
    await screen.findByText('1 match');

    fireEvent.click(screen.getByRole('checkbox', { name: 'Regex' }));
    press('Replace all');
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('success', 'Updated 2 file(s).'));
    await idle();

    expect(calls.map(([name, args]) => `${name} regex=${String(args.useRegex)}`)).toEqual([
      'project_search regex=false',
      'project_search regex=true',
      'project_replace_in_files regex=true',
      'project_search regex=true',
    ]);
    expect(sent('project_replace_in_files')[0]).toEqual({
      projectRoot: '/site',
      query: 'c.t',
      replacement: ' dog ',
      caseSensitive: false,
      wholeWord: false,
      useRegex: true,
      paths: ['a.md', 'b.md'],
    });
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['before any search', false],
    ['after a search without matches', true],
  ])('"Replace all" %s asks for a search with matches and replaces nothing', async (_name, searchFirst) => {
    answers.project_search = () => [];
    render(<Harness />);
    type('Search…', 'nothing');
    if (searchFirst) {
      press('Find');
      await waitFor(() => expect(sent('project_search')).toHaveLength(1));
      await idle();
    }

    press('Replace all');
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('info', 'Run a search with matches first.'));
    expect(sent('project_replace_in_files')).toEqual([]);
    expect(screen.getByText('No results yet. Run a search.')).toBeTruthy();
  });

  it('reports every match but lists the first 200', async () => {
    answers.project_search = () => Array.from({ length: 350 }, (_, i) => hit(`p${i}.md`, i + 1));
    render(<Harness />);
    type('Search…', 'the');
    fireEvent.keyDown(screen.getByPlaceholderText('Search…'), { key: 'Enter' });

    await screen.findByText('350 matches');
    const buttons = hitButtons();
    expect(buttons).toHaveLength(200);
    expect(buttons[0]?.textContent).toContain('p0.md:1:1');
    expect(buttons[199]?.textContent).toContain('p199.md:200:1');
  });

  it.each([
    ['another project opens', '/other'],
    ['the same project is opened again', '/site'],
  ])('drops the hits when %s, including those of a search still running', async (_name, nextRoot) => {
    const late = deferred<SearchHit[]>();
    answers.project_search = () => [hit('old.md')];
    render(<Harness />);
    type('Search…', 'cat');
    press('Find');
    await screen.findByText('1 match');

    answers.project_search = () => late.promise;
    press('Find');
    root = nextRoot;
    act(() => model?.clearResults());
    await act(async () => late.resolve([hit('stale.md')]));

    expect(screen.getByText('No results yet. Run a search.')).toBeTruthy();
    expect(screen.queryByRole('list', { name: 'Matches' })).toBeNull();
    expect((screen.getByPlaceholderText('Search…') as HTMLInputElement).value).toBe('cat');
  });

  it('never replaces with the hits of the previous project', async () => {
    answers.project_search = (args) => (args.projectRoot === '/site' ? [hit('old.md')] : [hit('new.md')]);
    answers.project_replace_in_files = () => ['new.md'];
    render(<Harness />);
    type('Search…', 'cat');
    press('Find');
    await screen.findByText('1 match');

    root = '/other';
    act(() => model?.clearResults());
    press('Replace all');
    await waitFor(() => expect(sent('project_replace_in_files')).toHaveLength(1));

    expect(sent('project_search')[1]?.projectRoot).toBe('/other');
    expect(sent('project_replace_in_files')[0]).toMatchObject({ projectRoot: '/other', paths: ['new.md'] });
  });
});

describe('Trash', () => {
  const entry: TrashEntry = { id: '1700000000000_post', originalPath: 'blog/post.md', deletedAtMs: 1700000000000 };
  let confirm: Mock<(request: ConfirmRequest) => void>;

  const open = (projectRoot: string) =>
    render(
      <TrashPanel
        projectRoot={projectRoot}
        showToast={showToast}
        confirm={confirm}
        refreshListingAndGit={async () => {}}
        onClose={() => {}}
      />,
    );
  const emptyButton = () => screen.getByRole('button', { name: 'Empty trash' }) as HTMLButtonElement;

  beforeEach(() => {
    confirm = vi.fn();
  });

  it('disables "Empty trash" while the list is empty', async () => {
    answers.list_trash = () => [];
    open('/empty-site');
    await waitFor(() => expect(sent('list_trash')).toHaveLength(1));

    expect(await screen.findByText('Trash is empty.')).toBeTruthy();
    expect(emptyButton().disabled).toBe(true);
  });

  it('sends no purge when the trash turned out empty while the confirmation was open', async () => {
    answers.list_trash = () => [entry];
    open('/race-site');
    await screen.findByText('blog/post.md');
    cleanup();

    // Opened again: the previous list shows at once while the new listing runs.
    const listing = deferred<TrashEntry[]>();
    answers.list_trash = () => listing.promise;
    answers.purge_trash = () => null;
    open('/race-site');
    expect(screen.getByText('blog/post.md')).toBeTruthy();
    fireEvent.click(emptyButton());
    const request = confirm.mock.calls[0]?.[0];
    expect(request).toMatchObject({
      title: 'Empty trash',
      message: 'Permanently delete all items in Trash?',
      confirmLabel: 'Empty trash',
    });

    await act(async () => listing.resolve([]));
    await act(async () => request?.action());
    expect(sent('purge_trash')).toEqual([]);
  });
});

describe('File history', () => {
  it('shows the start of a long snapshot and loads all of it', async () => {
    const text = `---\ntitle: A\n---\n${'x'.repeat(4100)}`;
    answers.list_file_history = () => [{ timestamp: 1700000000000, size: text.length }];
    answers.read_file_history = () => text;
    const loadSnapshot = vi.fn<(text: string) => void>();
    render(
      <HistoryPanel
        projectRoot="/site"
        entryPath="blog/post.md"
        showToast={showToast}
        confirm={vi.fn()}
        loadSnapshot={loadSnapshot}
        onClose={() => {}}
      />,
    );

    fireEvent.click(await screen.findByRole('button', { name: /\(4117 bytes\)/ }));
    fireEvent.click(await screen.findByRole('button', { name: 'Load this snapshot into editor' }));

    expect(sent('read_file_history')).toEqual([{ projectRoot: '/site', relativePath: 'blog/post.md', timestamp: 1700000000000 }]);
    const shown = document.querySelector('.history-snapshot__text')?.textContent ?? '';
    expect(shown).toBe(`${text.slice(0, 4000)}\n…`);
    expect(loadSnapshot).toHaveBeenCalledWith(text);
  });
});
