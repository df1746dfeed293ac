import { expect, it } from 'vitest';
import { escapeTarget } from './overlays';
import { shortcutFor, type KeyPress, type ShortcutContext } from './shortcuts';

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  metaKey: false,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});

const context = (overrides: Partial<ShortcutContext> = {}): ShortcutContext => ({
  hasProject: true,
  hasEntry: false,
  typing: false,
  previewBusy: false,
  installOffered: false,
  canPublish: false,
  ...overrides,
});
const none = context({ hasProject: false });
const ctrl = { ctrlKey: true };
const ctrlShift = { ctrlKey: true, shiftKey: true };

it.each([
  ['Ctrl+O opens a project, even without one', press('o', ctrl), none, 'open-project'],
  ['⌘O too', press('O', { metaKey: true }), context(), 'open-project'],
  ['Ctrl+Shift+O is not it', press('O', ctrlShift), context(), null],
  ['Ctrl+K searches files', press('k', ctrl), context(), 'quick-search'],
  ['Ctrl+K without a project is left alone', press('k', ctrl), none, null],
  ['F searches files', press('f'), context(), 'quick-search'],
  ['F while typing is a letter', press('f'), context({ typing: true }), null],
  ['F without a project is a letter', press('f'), none, null],
  ['Alt+F is not it', press('f', { altKey: true }), context(), null],
  ['? opens the sheet', press('?', { shiftKey: true }), none, 'shortcuts'],
  ['? while typing is a character', press('?', { shiftKey: true }), context({ typing: true }), null],
  ['Ctrl+/ opens the sheet', press('/', ctrl), context({ typing: true }), 'shortcuts'],
  ['Ctrl+R reloads', press('r', ctrl), none, 'reload'],
  ['Ctrl+S saves the open entry, even while typing', press('s', ctrl), context({ hasEntry: true, typing: true }), 'save'],
  ['⌘S without an entry is left alone', press('s', { metaKey: true }), context(), null],
  ['Ctrl+Shift+F finds in the project', press('F', ctrlShift), context(), 'find'],
  ['Ctrl+Shift+H without an entry is left alone', press('H', ctrlShift), context(), null],
  ['Ctrl+Shift+H with an entry opens history', press('H', ctrlShift), context({ hasEntry: true }), 'history'],
  ['Ctrl+Shift+T opens the trash', press('T', ctrlShift), context(), 'trash'],
  ['Ctrl+Shift+P while the preview is busy is left alone', press('P', ctrlShift), context({ previewBusy: true }), null],
  ['Ctrl+Shift+P starts or opens the preview', press('P', ctrlShift), context(), 'preview'],
  ['Ctrl+Shift+I only when an install is offered', press('I', ctrlShift), context(), null],
  ['Ctrl+Shift+I installs', press('I', ctrlShift), context({ installOffered: true }), 'install'],
  ['Ctrl+Shift+Enter publishes when it may', press('Enter', ctrlShift), context({ canPublish: true }), 'publish'],
  ['Ctrl+Shift+Enter otherwise is left alone', press('Enter', ctrlShift), context(), null],
  ['Ctrl+Shift+U checks for updates', press('U', ctrlShift), none, 'updates'],
  ['Ctrl+Shift+D cycles the theme', press('D', ctrlShift), none, 'cycle-theme'],
  ['a plain letter is nothing', press('x'), context(), null],
] as const)('%s', (_name, keys, state, action) => expect(shortcutFor(keys, state)).toBe(action));

it.each([
  [{ find: true, 'file-changed': true }, 'file-changed'],
  [{ history: true, confirm: true }, 'confirm'],
  [{ trash: true, find: true, update: true }, 'update'],
  [{ history: true }, 'history'],
  [{ 'entry-dialog': true, shortcuts: true }, 'entry-dialog'],
  [{}, null],
] as const)('Escape with %j closes %s', (open, target) => expect(escapeTarget(open)).toBe(target));
