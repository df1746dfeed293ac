// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { invoke } from '../lib/bridge';
import type { ShowToast } from '../widgets/useToasts';
import { ImagePathEditor } from './ImagePathEditor';
import { SingleImageEditor } from './SingleImageEditor';
import type { UploadContext } from './imageRules';

// The core's answers, recorded: which save command a choice ends in is what is checked.
vi.mock('../lib/bridge', () => ({ invoke: vi.fn() }));

let calls: Array<{ command: string; args: Record<string, unknown> | undefined }>;
let upload: UploadContext;

beforeEach(() => {
  calls = [];
  upload = { projectRoot: '/site', uploadDir: 'public/images', setUploadDir: vi.fn() };
  vi.mocked(invoke).mockImplementation(async (command: string, args?: Record<string, unknown>) => {
    calls.push({ command, args });
    switch (command) {
      case 'pick_image_source_file':
        return '/home/me/heron.png' as never;
      case 'entry_image_folder':
        return 'content/posts/2025' as never;
      case 'save_entry_image':
        return { path: './heron.webp', relativePath: 'x', alt: 'Heron', markdownFragment: 'x' } as never;
      case 'save_frontmatter_image':
        return { url: '/images/heron.webp', alt: 'Heron', relativePath: 'public/images/heron.webp' } as never;
      case 'read_project_image_preview':
        return null as never;
      default:
        throw `Unexpected command ${command}`;
    }
  });
});

afterEach(() => {
  cleanup();
  vi.mocked(invoke).mockReset();
});

function renderEditor(initial: string, astroImage: boolean) {
  const parent = { value: initial as unknown };
  function Harness() {
    const [value, setValue] = useState<unknown>(initial);
    parent.value = value;
    return (
      <ImagePathEditor
        id="cover"
        value={value}
        entryPath="post/2025/field-notes.md"
        astroImage={astroImage}
        disabled={false}
        upload={upload}
        optimize
        showToast={vi.fn<ShowToast>() as Mock<ShowToast>}
        onUpdate={(updater) => setValue((current: unknown) => updater(current))}
      />
    );
  }
  render(<Harness />);
  return parent;
}

describe('Choose image on a picture path field', () => {
  it.each([
    // value, image() field, folder the dialog opens on, command, stored value
    ['', true, 'content/posts/2025', 'save_entry_image', './heron.webp'],
    ['../../../src/assets/old.jpg', false, 'src/assets', 'save_entry_image', './heron.webp'],
    ['/images/old.png', true, 'public/images', 'save_frontmatter_image', '/images/heron.webp'],
  ] as const)('%j (image(): %s) opens on %s and saves with %s', async (initial, astroImage, folder, command, stored) => {
    const parent = renderEditor(initial, astroImage);
    fireEvent.click(screen.getByRole('button', { name: 'Choose image' }));
    const dialog = await screen.findByRole('dialog', { name: 'Save image to…' });
    expect(within(dialog).getByLabelText('Folder path (relative to project)')).toHaveProperty('value', folder);
    expect(within(dialog).queryAllByRole('button', { name: 'Beside the entry' })).toHaveLength(command === 'save_entry_image' ? 1 : 0);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Continue' }));
    await waitFor(() => expect(parent.value).toBe(stored));
    const save = calls.find((call) => call.command.startsWith('save_'));
    expect(save?.command).toBe(command);
    if (command === 'save_entry_image') {
      expect(save?.args).toMatchObject({ entryPath: 'post/2025/field-notes.md', targetDir: folder, optimize: true });
      // The site's upload folder is for site URLs only.
      expect(upload.setUploadDir).not.toHaveBeenCalled();
    }
  });

  it('previews a path relative to the entry from the entry', async () => {
    renderEditor('./cover.png', true);
    await waitFor(() =>
      expect(calls).toContainEqual({
        command: 'read_project_image_preview',
        args: { projectRoot: '/site', url: './cover.png', entryPath: 'post/2025/field-notes.md' },
      }),
    );
  });
});

describe('Choose image on a {url, alt} field', () => {
  it.each([
    ['./old.png', 'save_entry_image', { url: './heron.webp', alt: 'Heron' }],
    ['/images/old.png', 'save_frontmatter_image', { url: '/images/heron.webp', alt: 'Heron' }],
  ] as const)('%j saves with %s', async (url, command, stored) => {
    const parent = { value: { url, alt: '' } as unknown };
    function Harness() {
      const [value, setValue] = useState<unknown>({ url, alt: '' });
      parent.value = value;
      return (
        <SingleImageEditor
          value={value}
          entryPath="post/2025/field-notes.md"
          disabled={false}
          upload={upload}
          optimize={false}
          showToast={vi.fn<ShowToast>() as Mock<ShowToast>}
          onUpdate={(updater) => setValue((current: unknown) => updater(current))}
        />
      );
    }
    render(<Harness />);
    fireEvent.click(screen.getByRole('button', { name: 'Choose image' }));
    const dialog = await screen.findByRole('dialog', { name: 'Save image to…' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Continue' }));
    await waitFor(() => expect(parent.value).toEqual(stored));
    expect(calls.find((call) => call.command.startsWith('save_'))?.command).toBe(command);
  });
});
