// Dialogs and panels shown on demand. Each is loaded when first shown, so the first screen
// carries none of them (nor the `yaml` and form code some of them pull in).
import { lazy } from 'react';

export const ConfirmDialog = lazy(() => import('./ConfirmDialog').then((m) => ({ default: m.ConfirmDialog })));
export const EntryDialog = lazy(() => import('../sidebar/EntryDialog').then((m) => ({ default: m.EntryDialog })));
export const FileChangedDialog = lazy(() =>
  import('../editor/FileChangedDialog').then((m) => ({ default: m.FileChangedDialog })),
);
export const FindPanel = lazy(() => import('../panels/FindPanel').then((m) => ({ default: m.FindPanel })));
export const HistoryPanel = lazy(() => import('../panels/HistoryPanel').then((m) => ({ default: m.HistoryPanel })));
export const OpenProjectDialog = lazy(() =>
  import('./OpenProjectDialog').then((m) => ({ default: m.OpenProjectDialog })),
);
export const PublishDialog = lazy(() => import('../panels/PublishDialog').then((m) => ({ default: m.PublishDialog })));
export const QuickSearch = lazy(() => import('../sidebar/QuickSearch').then((m) => ({ default: m.QuickSearch })));
export const ShortcutSheet = lazy(() => import('./ShortcutSheet').then((m) => ({ default: m.ShortcutSheet })));
export const TrashPanel = lazy(() => import('../panels/TrashPanel').then((m) => ({ default: m.TrashPanel })));
export const UpdateDialog = lazy(() => import('../panels/UpdateDialog').then((m) => ({ default: m.UpdateDialog })));
