// The window's key handler decides here which shortcut a key press is. "Mod" is ⌘ or Ctrl on
// every platform.
export type ShortcutAction = 'open-project' | 'quick-search' | 'reload' | 'cycle-theme' | 'save';

export type KeyPress = { key: string; metaKey: boolean; ctrlKey: boolean; shiftKey: boolean; altKey: boolean };
export type ShortcutContext = { hasProject: boolean; hasEntry: boolean; typing: boolean };

export function shortcutFor(press: KeyPress, context: ShortcutContext): ShortcutAction | null {
  const key = press.key.toLowerCase();
  const mod = press.metaKey || press.ctrlKey;
  if (mod) {
    if (key === 'o' && !press.shiftKey && !press.altKey) return 'open-project';
    if (key === 'd' && press.shiftKey) return 'cycle-theme';
    if (key === 'r' && !press.shiftKey) return 'reload';
    if (key === 'k' && context.hasProject) return 'quick-search';
    if (key === 's' && !press.shiftKey && context.hasEntry) return 'save';
    return null;
  }
  if (key === 'f' && !press.altKey && !press.shiftKey && context.hasProject && !context.typing) return 'quick-search';
  return null;
}
