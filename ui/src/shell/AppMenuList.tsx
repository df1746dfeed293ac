// The app menu's items, the theme buttons and the spellcheck switch, loaded with the menu's
// first opening. The first item that can be chosen takes the focus.
import * as Switch from '@radix-ui/react-switch';
import {
  Download,
  Eye,
  FolderOpen,
  GitBranch,
  History,
  Keyboard,
  Monitor,
  Moon,
  PackagePlus,
  Search,
  Sun,
  Trash2,
  type LucideIcon,
} from 'lucide-react';
import { Fragment, useEffect, type RefObject } from 'react';
import type { MenuPlacement } from '../lib/sidebar';
import type { ThemePreference } from '../lib/theme';
import type { AppMenuProps } from './AppMenu';
import { appMenuGroups, type MenuItemId } from './appMenuItems';

type Props = Omit<AppMenuProps, 'upwards'> & {
  menuRef: RefObject<HTMLDivElement | null>;
  placement: MenuPlacement;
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

export function AppMenuList({ menuRef, placement, state, theme, spellcheck, onChoose, onTheme, onSpellcheck }: Props) {
  const groups = appMenuGroups(state);
  useEffect(() => {
    menuRef.current?.querySelector<HTMLElement>('[role="menuitem"]:not(:disabled)')?.focus();
  }, [menuRef]);

  return (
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
                  onClick={() => onChoose(entry.id)}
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
  );
}
