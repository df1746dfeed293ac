// The app menu: a button that opens a 260 px menu upwards from the sidebar footer or
// downwards from the header.
import * as Switch from '@radix-ui/react-switch';
import {
  Download,
  Eye,
  FolderOpen,
  GitBranch,
  History,
  Keyboard,
  Menu,
  Monitor,
  Moon,
  PackagePlus,
  Search,
  Sun,
  Trash2,
  type LucideIcon,
} from 'lucide-react';
import { Fragment, useEffect, useRef, useState } from 'react';
import { appMenuPlacement, type MenuPlacement } from '../lib/sidebar';
import type { ThemePreference } from '../lib/theme';
import type { MenuItem, MenuItemId } from './appMenuItems';

type Props = {
  upwards: boolean;
  groups: MenuItem[][];
  theme: ThemePreference;
  spellcheck: boolean;
  onChoose: (id: MenuItemId) => void;
  onTheme: (preference: ThemePreference) => void;
  onSpellcheck: () => void;
};

const ICONS: Record<MenuItemId, LucideIcon> = {
  'open-project': FolderOpen,
  find: Search,
  shortcuts: Keyboard,
  history: History,
  trash: Trash2,
  preview: Eye,
  install: PackagePlus,
  publish: GitBranch,
  updates: Download,
};

const THEMES: Array<[ThemePreference, string, typeof Sun]> = [
  ['system', 'System theme', Monitor],
  ['light', 'Light theme', Sun],
  ['dark', 'Dark theme', Moon],
];

export function AppMenu({ upwards, groups, theme, spellcheck, onChoose, onTheme, onSpellcheck }: Props) {
  const [placement, setPlacement] = useState<MenuPlacement | null>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);

  const close = (refocus: boolean) => {
    setPlacement(null);
    if (refocus) buttonRef.current?.focus();
  };

  useEffect(() => {
    if (!placement) return undefined;
    menuRef.current?.querySelector<HTMLElement>('[role="menuitem"]:not(:disabled)')?.focus();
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

  const choose = (id: MenuItemId) => () => {
    close(false);
    onChoose(id);
  };

  return (
    <>
      <button ref={buttonRef} type="button" className="icon-button no-drag" title="Menu" aria-label="Menu" aria-expanded={placement !== null} onClick={toggle}>
        <Menu size={16} aria-hidden />
      </button>
      {placement && (
        <div ref={menuRef} className="menu menu--app" role="menu" style={{ left: placement.left, top: placement.top, bottom: placement.bottom }}>
          {groups.map((group, index) => (
            <div key={group[0]?.id ?? index} className="menu__group">
              {group.map((entry) => {
                const Icon = ICONS[entry.id];
                return (
                  <Fragment key={entry.id}>
                    <button
                      type="button"
                      role="menuitem"
                      className="menu__item"
                      disabled={!entry.enabled}
                      title={entry.tooltip}
                      onClick={choose(entry.id)}
                    >
                      <Icon size={14} aria-hidden />
                      <span className="menu__label">{entry.label}</span>
                      {entry.dot && <span className="menu__dot" aria-label="Update available" />}
                      <kbd className="menu__keys">{entry.keys}</kbd>
                    </button>
                  </Fragment>
                );
              })}
            </div>
          ))}
          <div className="menu__row" role="group" aria-label="Appearance">
            <span className="menu__row-label">Theme</span>
            <span className="menu__theme-buttons">
              {THEMES.map(([value, label, Icon]) => (
                <button
                  key={value}
                  type="button"
                  className={`icon-button icon-button--small ${theme === value ? 'icon-button--on' : ''}`}
                  title={label}
                  aria-label={label}
                  aria-pressed={theme === value}
                  onClick={() => onTheme(value)}
                >
                  <Icon size={14} aria-hidden />
                </button>
              ))}
            </span>
          </div>
          <div className="menu__row">
            <span className="menu__row-label">Spellcheck</span>
            <Switch.Root className="switch" checked={spellcheck} aria-label="Spellcheck" onCheckedChange={onSpellcheck}>
              <Switch.Thumb className="switch__thumb" />
            </Switch.Root>
          </div>
        </div>
      )}
    </>
  );
}
