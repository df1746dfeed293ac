// Dialogs, panels and other parts shown on demand. Each is loaded when first shown, so the
// first screen carries none of them (nor the `yaml` and form code some of them pull in).
import { onDemand } from '../widgets/onDemand';

export const AppMenuList = onDemand(() => import('./AppMenuList').then((m) => m.AppMenuList));
export const ConfirmDialog = onDemand(() => import('../widgets/ConfirmDialog').then((m) => m.ConfirmDialog));
export const EntryDialog = onDemand(() => import('../sidebar/EntryDialog').then((m) => m.EntryDialog));
export const FileChangedDialog = onDemand(() => import('../editor/FileChangedDialog').then((m) => m.FileChangedDialog));
export const FindPanel = onDemand(() => import('../panels/FindPanel').then((m) => m.FindPanel));
export const HistoryPanel = onDemand(() => import('../panels/HistoryPanel').then((m) => m.HistoryPanel));
export const OpenProjectDialog = onDemand(() => import('./OpenProjectDialog').then((m) => m.OpenProjectDialog));
export const PublishDialog = onDemand(() => import('../panels/PublishDialog').then((m) => m.PublishDialog));
export const QuickSearch = onDemand(() => import('../sidebar/QuickSearch').then((m) => m.QuickSearch));
export const QuickSearchRehearsal = onDemand(() => import('../sidebar/QuickSearch').then((m) => m.QuickSearchRehearsal));
export const SchemaSourceLine = onDemand(() => import('../frontmatter/SchemaSourceLine').then((m) => m.SchemaSourceLine));
export const ShortcutSheet = onDemand(() => import('./ShortcutSheet').then((m) => m.ShortcutSheet));
export const TrashPanel = onDemand(() => import('../panels/TrashPanel').then((m) => m.TrashPanel));
// The header's word count comes with the first entry opened.
export const WordCount = onDemand(() => import('../editor/WordCount').then((m) => m.WordCount));
export const UpdateDialog = onDemand(() => import('../panels/UpdateDialog').then((m) => m.UpdateDialog));
