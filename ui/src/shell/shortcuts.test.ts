import { expect, it } from 'vitest';
import { shortcutFor, type KeyPress } from './shortcuts';

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  metaKey: false,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});

const project = { hasProject: true, hasEntry: false, typing: false };
const entry = { hasProject: true, hasEntry: true, typing: true };
const none = { hasProject: false, hasEntry: false, typing: false };
const typing = { hasProject: true, hasEntry: false, typing: true };

it.each([
  ['Ctrl+O opens a project', press('o', { ctrlKey: true }), none, 'open-project'],
  ['⌘O too', press('O', { metaKey: true }), project, 'open-project'],
  ['Ctrl+Shift+O is not it', press('O', { ctrlKey: true, shiftKey: true }), project, null],
  ['Ctrl+K searches files', press('k', { ctrlKey: true }), project, 'quick-search'],
  ['Ctrl+K without a project is left alone', press('k', { ctrlKey: true }), none, null],
  ['F searches files', press('f'), project, 'quick-search'],
  ['F while typing is a letter', press('f'), typing, null],
  ['F without a project is a letter', press('f'), none, null],
  ['Alt+F is not it', press('f', { altKey: true }), project, null],
  ['Ctrl+R reloads', press('r', { ctrlKey: true }), none, 'reload'],
  ['Ctrl+Shift+D cycles the theme', press('D', { ctrlKey: true, shiftKey: true }), none, 'cycle-theme'],
  ['a plain letter is nothing', press('x'), project, null],
  ['Ctrl+S saves the open entry, even while typing', press('s', { ctrlKey: true }), entry, 'save'],
  ['⌘S without an entry is left alone', press('s', { metaKey: true }), project, null],
] as const)('%s', (_name, keys, context, action) => expect(shortcutFor(keys, context)).toBe(action));
