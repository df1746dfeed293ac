// The window's key handler decides here which shortcut a key press is. "Mod" is ⌘ or Ctrl on
// every platform. A press whose condition fails is left alone.
export type ShortcutAction =
  | 'save'
  | 'find'
  | 'shortcuts'
  | 'open-project'
  | 'history'
  | 'trash'
  | 'preview'
  | 'install'
  | 'publish'
  | 'updates'
  | 'cycle-theme'
  | 'quick-search'
  | 'reload';

export type KeyPress = { key: string; metaKey: boolean; ctrlKey: boolean; shiftKey: boolean; altKey: boolean };

export type ShortcutContext = {
  hasProject: boolean;
  hasEntry: boolean;
  // Focus is in a text input, a text area or an editable element.
  typing: boolean;
  previewBusy: boolean;
  installOffered: boolean;
  canPublish: boolean;
};

// Whether publishing may start: the menu item and the shortcut agree.
export function canPublish(state: { hasProject: boolean; isGitRepo: boolean; loading: boolean; publishing: boolean }): boolean {
  return state.hasProject && state.isGitRepo && !state.loading && !state.publishing;
}

function withShift(key: string, context: ShortcutContext): ShortcutAction | null {
  switch (key) {
    case 'f':
      return context.hasProject ? 'find' : null;
    case 'h':
      return context.hasEntry ? 'history' : null;
    case 't':
      return context.hasProject ? 'trash' : null;
    case 'p':
      return context.hasProject && !context.previewBusy ? 'preview' : null;
    case 'i':
      return context.installOffered && !context.previewBusy ? 'install' : null;
    case 'enter':
      return context.canPublish ? 'publish' : null;
    case 'u':
      return 'updates';
    case 'd':
      return 'cycle-theme';
    default:
      return null;
  }
}

export function shortcutFor(press: KeyPress, context: ShortcutContext): ShortcutAction | null {
  const key = press.key.toLowerCase();
  const mod = press.metaKey || press.ctrlKey;
  if (mod && press.shiftKey) return withShift(key, context);
  if (mod) {
    if (key === 's') return context.hasEntry ? 'save' : null;
    if (key === '/') return 'shortcuts';
    if (key === 'o' && !press.altKey) return 'open-project';
    if (key === 'r') return 'reload';
    if (key === 'k') return context.hasProject ? 'quick-search' : null;
    return null;
  }
  if (press.altKey || context.typing) return null;
  if (press.key === '?') return 'shortcuts';
  if (key === 'f' && context.hasProject) return 'quick-search';
  return null;
}
