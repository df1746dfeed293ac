import { describe, expect, it } from 'vitest';
import { IDLE_PREVIEW } from '../panels/previewRules';
import { appMenuGroups, shortcutSheetRows, type MenuState } from './appMenuItems';

const base: MenuState = {
  platform: 'Linux x86_64',
  hasProject: true,
  hasEntry: false,
  preview: IDLE_PREVIEW,
  previewBusy: false,
  isGitRepo: true,
  loading: false,
  publishing: false,
  branch: 'main',
  hasChanges: true,
  updateKnown: false,
};

const find = (state: MenuState, id: string) => appMenuGroups(state).flat().find((item) => item.id === id);

describe('app menu', () => {
  it.each([
    ['history needs an entry', {}, 'history', false],
    ['history with an entry', { hasEntry: true }, 'history', true],
    ['find needs a project', { hasProject: false }, 'find', false],
    ['opening a project always works', { hasProject: false }, 'open-project', true],
    ['no preview while it is busy', { previewBusy: true }, 'preview', false],
    ['no publish while loading', { loading: true }, 'publish', false],
    ['no publish outside a repository', { isGitRepo: false }, 'publish', false],
    ['no second publish', { publishing: true }, 'publish', false],
    ['publish in a repository', {}, 'publish', true],
  ] as const)('%s', (_name, overrides, id, enabled) => {
    expect(find({ ...base, ...overrides }, id)?.enabled).toBe(enabled);
  });

  it('names the items by state and labels the keys for the platform', () => {
    expect(find({ ...base, preview: { ...IDLE_PREVIEW, state: 'running', port: 4321 } }, 'preview')?.label).toBe('Open preview');
    expect(find(base, 'preview')?.keys).toBe('Ctrl⇧P');
    expect(find({ ...base, platform: 'MacIntel' }, 'find')?.keys).toBe('⌘⇧F');
    expect(find(base, 'publish')?.tooltip).toBe('Branch: main (has changes)');
    expect(find({ ...base, publishing: true }, 'publish')?.label).toBe('Working…');
    expect(find({ ...base, updateKnown: true }, 'updates')?.dot).toBe(true);
  });

  it('offers the install only after a start that lacked dependencies', () => {
    expect(find(base, 'install')).toBeUndefined();
    const failed = { ...IDLE_PREVIEW, state: 'error' as const, needsInstall: true, error: null };
    expect(find({ ...base, preview: failed }, 'install')).toMatchObject({ label: 'Install dependencies', enabled: true });
    expect(find({ ...base, preview: failed }, 'preview')?.tooltip).toBe('Run npm install in this project');
    expect(find({ ...base, preview: { ...failed, installing: true } }, 'install')).toMatchObject({
      label: 'Installing…',
      enabled: false,
    });
    expect(shortcutSheetRows('Linux', true).some((row) => row.action === 'Install dependencies')).toBe(true);
    expect(shortcutSheetRows('Linux', false).some((row) => row.action === 'Install dependencies')).toBe(false);
  });
});
