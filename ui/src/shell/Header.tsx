// The strip above the panes: the view tabs, the YAML error, and room for the entry's status.
import { PanelLeftOpen } from 'lucide-react';
import type { ReactNode } from 'react';
import type { EditorTab } from '../editor/EntryView';

type Props = {
  sidebarOpen: boolean;
  hasProject: boolean;
  hasEntry: boolean;
  yamlError: string | null;
  tab: EditorTab;
  appMenu: ReactNode;
  // Word count, preview chip and save status, right of the tabs.
  status: ReactNode;
  onShowSidebar: () => void;
  onTab: (tab: EditorTab) => void;
};

const TABS: Array<[EditorTab, string]> = [
  ['form', 'Form'],
  ['yaml', 'YAML'],
  ['markdown', 'Markdown'],
];

export function Header({ sidebarOpen, hasProject, hasEntry, yamlError, tab, appMenu, status, onShowSidebar, onTab }: Props) {
  return (
    <header className={`header drag-region ${sidebarOpen ? '' : 'header--alone'}`}>
      {!sidebarOpen && hasProject && (
        <button type="button" className="icon-button no-drag" title="Show sidebar" aria-label="Show sidebar" onClick={onShowSidebar}>
          <PanelLeftOpen size={16} aria-hidden />
        </button>
      )}
      <div className="tabs no-drag" role="tablist" aria-label="Editor view">
        {TABS.map(([value, label]) => {
          const formBlocked = value === 'form' && yamlError !== null;
          return (
            <button
              key={value}
              type="button"
              role="tab"
              className="tabs__tab"
              aria-selected={tab === value}
              disabled={!hasEntry || formBlocked}
              title={formBlocked ? 'Fix YAML errors before using the form' : undefined}
              onClick={() => onTab(value)}
            >
              {label}
            </button>
          );
        })}
      </div>
      {yamlError !== null ? (
        <p className="header__yaml-error" title={yamlError}>
          <strong>Invalid YAML</strong>
          {` — form view is disabled until this parses. ${yamlError}`}
        </p>
      ) : (
        <div className="header__spacer" />
      )}
      {status}
      {!sidebarOpen && appMenu}
    </header>
  );
}
