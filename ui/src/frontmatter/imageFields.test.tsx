// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { invoke } from '../lib/bridge';
import type { ShowToast } from '../widgets/useToasts';
import { ImageList } from './ImageList';
import { imageList, type UploadContext } from './imageRules';
import { SaveImageDialog } from './SaveImageDialog';
import { SingleImageEditor } from './SingleImageEditor';

// The core's answers: picking and saving can be held open to act while they run.
vi.mock('../lib/bridge', () => ({ invoke: vi.fn() }));

type Core = { picked: unknown; pickError?: string; saved: () => Promise<unknown>; folder: () => Promise<unknown> };
let core: Core;
let upload: UploadContext;
let showToast: Mock<ShowToast>;

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

beforeEach(() => {
  core = {
    picked: '/Users/me/new.png',
    saved: async () => ({ url: '/images/new.webp', alt: 'New' }),
    folder: async () => null,
  };
  upload = { projectRoot: '/site', uploadDir: 'src/assets', setUploadDir: vi.fn() };
  showToast = vi.fn<ShowToast>();
  vi.stubGlobal(
    'ResizeObserver',
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
  vi.mocked(invoke).mockImplementation(async (command: string) => {
    if (command === 'pick_image_source_file') {
      if (core.pickError !== undefined) throw core.pickError;
      return core.picked as never;
    }
    if (command === 'save_frontmatter_image') return (await core.saved()) as never;
    if (command === 'shell_dialog_open_folder') return (await core.folder()) as never;
    if (command === 'read_project_image_preview') throw 'No preview in tests';
    throw `Unexpected command ${command}`;
  });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.mocked(invoke).mockReset();
});

const row = (url: string, alt: string) => ({ url, alt });

// Holds the list's value the way the form does: every change is an updater on the value of that moment.
function renderList(initial: unknown[]) {
  const parent: { value: unknown[]; set: (change: (value: unknown[]) => unknown[]) => void } = { value: initial, set: () => {} };
  function Harness() {
    const [value, setValue] = useState<unknown[]>(initial);
    const [optimize, setOptimize] = useState<Record<string, boolean>>({});
    parent.value = value;
    parent.set = (change) => setValue(change);
    return (
      <ImageList
        value={value}
        disabled={false}
        upload={upload}
        projectRoot={upload.projectRoot}
        optimizeFor={(rowId) => optimize[rowId] ?? true}
        setOptimize={(rowId, on) => setOptimize((choices) => ({ ...choices, [rowId]: on }))}
        showToast={showToast}
        onUpdate={(updater) => setValue((current) => imageList(updater(current)))}
      />
    );
  }
  render(<Harness />);
  return parent;
}

function renderSingle(initial: unknown) {
  const parent = { value: initial };
  function Harness() {
    const [value, setValue] = useState<unknown>(initial);
    parent.value = value;
    return (
      <SingleImageEditor
        value={value}
        disabled={false}
        upload={upload}
        optimize={false}
        showToast={showToast}
        onUpdate={(updater) => setValue((current: unknown) => updater(current))}
      />
    );
  }
  render(<Harness />);
  return parent;
}

async function continueInDialog() {
  const dialog = await screen.findByRole('dialog');
  fireEvent.click(within(dialog).getByRole('button', { name: 'Continue' }));
}

describe('image list: a save merges into the rows as they are when it answers', () => {
  const start = [row('/images/a.png', 'A'), row('/images/blog/b.png', 'B'), row('/images/c.png', 'C')];

  it.each([
    {
      meanwhile: 'another row changes and one is edited',
      act: (parent: ReturnType<typeof renderList>) => {
        parent.set((value) => [row('/images/a2.png', 'A2'), ...value.slice(1)]);
        fireEvent.change(screen.getAllByLabelText('Alt text')[2]!, { target: { value: 'C2' } });
      },
      expected: [row('/images/a2.png', 'A2'), row('/images/new.webp', 'New'), row('/images/c.png', 'C2')],
    },
    {
      meanwhile: 'an earlier row is removed',
      act: () => fireEvent.click(screen.getByRole('button', { name: 'Remove image 1' })),
      expected: [row('/images/new.webp', 'New'), row('/images/c.png', 'C')],
    },
    {
      meanwhile: 'the row itself is removed',
      act: () => fireEvent.click(screen.getByRole('button', { name: 'Remove image 2' })),
      expected: [row('/images/a.png', 'A'), row('/images/c.png', 'C')],
    },
  ])('when $meanwhile', async ({ act: meanwhile, expected }) => {
    const answer = deferred<unknown>();
    core.saved = () => answer.promise;
    const parent = renderList(start);

    fireEvent.click(screen.getAllByRole('button', { name: 'Choose image' })[1]!);
    await screen.findByRole('dialog');
    expect(screen.getByLabelText<HTMLInputElement>('Folder path (relative to project)').value).toBe('public/images/blog');
    await continueInDialog();

    expect(upload.setUploadDir).toHaveBeenCalledWith('public/images/blog');
    expect(invoke).toHaveBeenCalledWith('save_frontmatter_image', {
      projectRoot: '/site',
      targetDir: 'public/images/blog',
      sourcePath: '/Users/me/new.png',
      optimize: true,
    });
    expect(screen.queryByRole('button', { name: 'Choose image' })).toBeNull();

    act(() => meanwhile(parent));
    await act(async () => answer.resolve({ url: '/images/new.webp', alt: 'New' }));

    expect(parent.value).toEqual(expected);
    expect(showToast).toHaveBeenCalledWith('success', 'Image added to project.');
    expect(screen.getAllByRole('button', { name: 'Choose image' })).toHaveLength(expected.length);
  });
});

it('keeps the other rows’ Optimize choices when the first of three is removed', () => {
  renderList([row('a.png', ''), row('b.png', ''), row('c.png', '')]);
  const checked = () => screen.getAllByRole('switch').map((toggle) => toggle.getAttribute('aria-checked'));

  fireEvent.click(screen.getAllByRole('switch')[1]!);
  expect(checked()).toEqual(['true', 'false', 'true']);

  fireEvent.click(screen.getByRole('button', { name: 'Remove image 1' }));
  expect(checked()).toEqual(['false', 'true']);

  fireEvent.change(screen.getByLabelText('New image URL'), { target: { value: 'd.png' } });
  fireEvent.click(screen.getByRole('button', { name: 'Add' }));
  expect(checked()).toEqual(['false', 'true', 'true']);
});

describe('the Add row', () => {
  it.each([
    { url: '  x.png ', alt: '', submit: 'Add button', added: [row('x.png', '')] },
    { url: ' y.png', alt: '  A dog ', submit: 'Enter in the alt input', added: [row('y.png', 'A dog')] },
    { url: '   ', alt: 'orphan', submit: 'Enter in the URL input', added: [] },
  ])('$url / $alt by $submit', ({ url, alt, submit, added }) => {
    const parent = renderList([row('a.png', 'A')]);
    const urlInput = screen.getByLabelText<HTMLInputElement>('New image URL');
    const altInput = screen.getByLabelText<HTMLInputElement>('New image alt text');
    fireEvent.change(urlInput, { target: { value: url } });
    fireEvent.change(altInput, { target: { value: alt } });

    if (submit === 'Add button') fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    else fireEvent.keyDown(submit.includes('alt') ? altInput : urlInput, { key: 'Enter' });

    expect(parent.value).toEqual([row('a.png', 'A'), ...added]);
    expect([urlInput.value, altInput.value]).toEqual(['', '']);
  });
});

describe('single image: choosing a picture', () => {
  it.each([
    { pick: 'a text file', picked: '/Users/me/notes.txt', toast: ['error', 'Choose an image file (png, jpg, jpeg, jpe, jfif, pjpeg, …).'] },
    { pick: 'nothing', picked: null, toast: null },
    { pick: 'a failure', pickError: 'Picker crashed', toast: ['error', 'Picker crashed'] },
  ])('picking $pick opens no dialog', async ({ picked, pickError, toast }) => {
    core.picked = picked;
    if (pickError !== undefined) core.pickError = pickError;
    renderSingle(row('/images/a.png', 'A'));

    fireEvent.click(screen.getByRole('button', { name: 'Choose image' }));
    await screen.findByRole('button', { name: 'Choose image' });

    expect(screen.queryByRole('dialog')).toBeNull();
    if (toast) expect(showToast).toHaveBeenCalledWith(...toast);
    else expect(showToast).not.toHaveBeenCalled();
  });

  it.each([
    {
      outcome: 'succeeds',
      saved: async () => ({ url: '/images/new.webp', alt: 'New' }),
      value: row('/images/new.webp', 'New'),
      toast: ['success', 'Image added to project.'],
    },
    {
      outcome: 'fails',
      saved: async () => Promise.reject('Disk full: could not write public/images/new.webp'),
      value: { url: '', alt: 'A', caption: 'kept' },
      toast: ['error', 'Disk full: could not write public/images/new.webp'],
    },
  ])('the save $outcome', async ({ saved, value, toast }) => {
    core.saved = saved;
    const parent = renderSingle({ url: '', alt: 'A', caption: 'kept' });

    fireEvent.click(screen.getByRole('button', { name: 'Choose image' }));
    await screen.findByRole('dialog');
    // A blank URL starts from the project's upload folder.
    expect(screen.getByLabelText<HTMLInputElement>('Folder path (relative to project)').value).toBe('src/assets');
    fireEvent.change(screen.getByLabelText('New subfolder (optional)'), { target: { value: ' covers/ ' } });
    await continueInDialog();
    await screen.findByRole('button', { name: 'Choose image' });

    expect(upload.setUploadDir).toHaveBeenCalledWith('src/assets/covers');
    expect(invoke).toHaveBeenCalledWith('save_frontmatter_image', expect.objectContaining({ targetDir: 'src/assets/covers', optimize: false }));
    expect(parent.value).toEqual(value);
    expect(showToast).toHaveBeenCalledWith(...toast);
  });
});

describe('the "Save image to…" dialog', () => {
  function renderDialog() {
    const onCancel = vi.fn();
    const onContinue = vi.fn();
    render(<SaveImageDialog projectRoot="/site" initialFolder="public/images" onCancel={onCancel} onContinue={onContinue} />);
    return { onCancel, onContinue, folder: screen.getByLabelText<HTMLInputElement>('Folder path (relative to project)') };
  }

  it.each([
    { chosen: async () => '/site/src/assets/covers', folder: 'src/assets/covers' },
    { chosen: async () => '/site', folder: 'public/images' },
    { chosen: async () => '/elsewhere/pics', folder: 'public/images' },
    { chosen: async () => null, folder: 'public/images' },
    { chosen: async () => Promise.reject('Native dialogs are not available in browser mode.'), folder: 'public/images' },
  ])('Browse… leaves the folder at $folder', async ({ chosen, folder }) => {
    const picker = deferred<void>();
    core.folder = async () => {
      await picker.promise;
      return chosen();
    };
    const { folder: input } = renderDialog();

    fireEvent.click(screen.getByRole('button', { name: 'Browse…' }));
    expect(invoke).toHaveBeenCalledWith('shell_dialog_open_folder', { title: 'Choose folder', defaultPath: '/site/public/images' });
    expect(input.disabled).toBe(true);
    expect(screen.getByRole<HTMLButtonElement>('button', { name: 'Continue' }).disabled).toBe(true);

    await act(async () => picker.resolve());
    await waitFor(() => expect(input.disabled).toBe(false));
    expect(input.value).toBe(folder);
  });

  it('needs a path to continue, and ignores Escape', () => {
    const { onCancel, onContinue, folder } = renderDialog();
    const continueButton = screen.getByRole<HTMLButtonElement>('button', { name: 'Continue' });

    fireEvent.change(folder, { target: { value: ' / ' } });
    expect(continueButton.disabled).toBe(true);
    expect(screen.queryByText(/Will save to/)).toBeNull();

    fireEvent.keyDown(folder, { key: 'Escape' });
    expect(onCancel).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole('button', { name: 'src/images' }));
    fireEvent.click(continueButton);
    expect(onContinue).toHaveBeenCalledWith('src/images');
  });
});
