// The app menu: a button that opens a 260 px menu upwards from the sidebar footer or
// downwards from the header. The menu's items (their icons, the theme buttons, the spellcheck
// switch) load with its first opening: the first screen shows only the button.
import { Menu } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { appMenuPlacement, type MenuPlacement } from '../lib/sidebar';
import type { ThemePreference } from '../lib/theme';
import type { MenuItemId, MenuState } from './appMenuItems';
import { AppMenuList } from './lazyPanels';

export type AppMenuProps = {
  upwards: boolean;
  // The items are worked out from this by the list, which loads with the first opening.
  state: MenuState;
  theme: ThemePreference;
  spellcheck: boolean;
  onChoose: (id: MenuItemId) => void;
  onTheme: (preference: ThemePreference) => void;
  onSpellcheck: () => void;
};

export function AppMenu({ upwards, state, theme, spellcheck, onChoose, onTheme, onSpellcheck }: AppMenuProps) {
  const [placement, setPlacement] = useState<MenuPlacement | null>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);

  const close = (refocus: boolean) => {
    setPlacement(null);
    if (refocus) buttonRef.current?.focus();
  };

  useEffect(() => {
    if (!placement) return undefined;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      if (menuRef.current?.contains(target) || buttonRef.current?.contains(target)) return;
      close(true);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      close(true);
    };
    document.addEventListener('mousedown', onPress);
    window.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('mousedown', onPress);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [placement]);

  const toggle = () => {
    if (placement) {
      close(false);
      return;
    }
    const rect = buttonRef.current?.getBoundingClientRect();
    if (rect) setPlacement(appMenuPlacement(rect, upwards, window.innerWidth, window.innerHeight));
  };

  const choose = (id: MenuItemId) => {
    close(false);
    onChoose(id);
  };

  return (
    <>
      <button ref={buttonRef} type="button" className="icon-button no-drag" title="Menu" aria-label="Menu" aria-expanded={placement !== null} onClick={toggle}>
        <Menu size={16} aria-hidden />
      </button>
      {placement && (
        <AppMenuList
          menuRef={menuRef}
          placement={placement}
          state={state}
          theme={theme}
          spellcheck={spellcheck}
          onChoose={choose}
          onTheme={onTheme}
          onSpellcheck={onSpellcheck}
        />
      )}
    </>
  );
}
