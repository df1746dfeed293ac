// The window's own keys. Escape closes one overlay, in a fixed order (see escapeTarget), before
// anything else sees the key; the shortcuts run their actions. Both read the state as it is
// when the key comes, so the listeners are added once.
import { useEffect, useEffectEvent } from 'react';
import { isTextEntryTarget } from '../lib/keys';
import { escapeTarget, type OverlayName } from './overlays';
import { shortcutFor, type ShortcutAction, type ShortcutContext } from './shortcuts';

export type WindowKeys = {
  openOverlays: Partial<Record<OverlayName, boolean>>;
  closeOverlay: (name: OverlayName) => void;
  // Everything but `typing`, which is read from the focused element at each key.
  context: Omit<ShortcutContext, 'typing'>;
  run: (action: ShortcutAction) => void;
};

export function useWindowKeys(keys: WindowKeys): void {
  const onShortcut = useEffectEvent((event: KeyboardEvent) => {
    const action = shortcutFor(event, {
      ...keys.context,
      typing: isTextEntryTarget(document.activeElement as HTMLElement | null),
    });
    if (!action) return;
    event.preventDefault();
    keys.run(action);
  });
  const onEscape = useEffectEvent((event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    const target = escapeTarget(keys.openOverlays);
    if (!target) return;
    event.preventDefault();
    event.stopPropagation();
    keys.closeOverlay(target);
  });

  useEffect(() => {
    const listener = (event: KeyboardEvent) => onShortcut(event);
    window.addEventListener('keydown', listener);
    return () => window.removeEventListener('keydown', listener);
  }, []);
  useEffect(() => {
    const listener = (event: KeyboardEvent) => onEscape(event);
    window.addEventListener('keydown', listener, true);
    return () => window.removeEventListener('keydown', listener, true);
  }, []);
}
