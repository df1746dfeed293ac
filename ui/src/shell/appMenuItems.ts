// The app menu's items, their key labels and when each can be chosen.
import { keyLabel } from '../lib/keys';
import { canPublish } from './shortcuts';
import { offersInstall, previewItemTooltip, type PreviewView } from '../panels/previewRules';

export type MenuItemId =
  | 'open-project'
  | 'find'
  | 'shortcuts'
  | 'history'
  | 'trash'
  | 'preview'
  | 'install'
  | 'publish'
  | 'updates';

export type MenuItem = {
  id: MenuItemId;
  label: string;
  keys: string;
  enabled: boolean;
  tooltip?: string;
  dot?: boolean;
};

export type MenuState = {
  platform: string;
  hasProject: boolean;
  hasEntry: boolean;
  preview: PreviewView;
  previewBusy: boolean;
  isGitRepo: boolean;
  loading: boolean;
  publishing: boolean;
  branch: string | null;
  hasChanges: boolean;
  updateKnown: boolean;
};


function item(
  id: MenuItemId,
  label: string,
  keys: string,
  enabled: boolean,
  platform: string,
  extra: Pick<MenuItem, 'tooltip' | 'dot'> = {},
): MenuItem {
  const entry: MenuItem = { id, label, keys: keyLabel(keys, platform), enabled };
  if (extra.tooltip !== undefined) entry.tooltip = extra.tooltip;
  if (extra.dot !== undefined) entry.dot = extra.dot;
  return entry;
}

export function appMenuGroups(state: MenuState): MenuItem[][] {
  const p = state.platform;
  const running = state.preview.state === 'running';
  const previewTooltip = previewItemTooltip(state.preview);
  const project: MenuItem[] = [
    item(
      'preview',
      running ? 'Open preview' : 'Start preview',
      'mod ⇧P',
      state.hasProject && !state.previewBusy,
      p,
      previewTooltip === undefined ? {} : { tooltip: previewTooltip },
    ),
  ];
  if (offersInstall(state.preview)) {
    project.push(
      item('install', state.preview.installing ? 'Installing…' : 'Install dependencies', 'mod ⇧I', !state.preview.installing && !state.previewBusy, p, {
        tooltip: 'Run npm install in this project',
      }),
    );
  }
  const publishTooltip =
    state.branch === null ? undefined : `Branch: ${state.branch}${state.hasChanges ? ' (has changes)' : ''}`;
  project.push(
    item(
      'publish',
      state.publishing ? 'Working…' : 'Publish',
      'mod ⇧↩',
      canPublish(state),
      p,
      publishTooltip === undefined ? {} : { tooltip: publishTooltip },
    ),
  );
  return [
    [
      item('open-project', 'Open project…', 'mod O', true, p),
      item('find', 'Find in project', 'mod ⇧F', state.hasProject, p),
      item('shortcuts', 'Keyboard shortcuts', '?', true, p),
    ],
    [item('history', 'History', 'mod ⇧H', state.hasEntry, p), item('trash', 'Trash', 'mod ⇧T', state.hasProject, p)],
    project,
    [item('updates', 'Check for updates', 'mod ⇧U', true, p, { dot: state.updateKnown })],
  ];
}

export type SheetRow = { group: 'Editor' | 'Project' | 'App'; action: string; keys: string };

export function shortcutSheetRows(platform: string, installOffered: boolean): SheetRow[] {
  const rows: Array<[SheetRow['group'], string, string]> = [
    ['Editor', 'Save now', 'mod S'],
    ['Editor', 'Search files', 'F'],
    ['Editor', 'Find in project', 'mod ⇧F'],
    ['Editor', 'Keyboard shortcuts', '?'],
    ['Project', 'Open project', 'mod O'],
    ['Project', 'File history', 'mod ⇧H'],
    ['Project', 'Trash', 'mod ⇧T'],
    ['Project', 'Start / open preview', 'mod ⇧P'],
    ...(installOffered ? [['Project', 'Install dependencies', 'mod ⇧I'] as [SheetRow['group'], string, string]] : []),
    ['Project', 'Publish', 'mod ⇧↩'],
    ['App', 'Check for updates', 'mod ⇧U'],
    ['App', 'Cycle appearance (system / light / dark)', 'mod ⇧D'],
    ['App', 'Close dialog or panel', 'Escape'],
  ];
  return rows.map(([group, action, keys]) => ({ group, action, keys: keyLabel(keys, platform) }));
}
