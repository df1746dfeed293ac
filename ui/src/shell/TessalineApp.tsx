// The root of the interface: it wires the project, the open entry, the view and the panels
// (each a hook of its own) together, and lays out the sidebar, the header, the panes and the
// overlays.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { invoke, listen } from '../lib/bridge';
import { collectionTree, withCollectionOpen, withFoldersOpen } from '../lib/entryTree';
import { friendlyMessage } from '../lib/friendlyMessage';
import { collectionOf, schemaForPath } from '../lib/schema';
import { schemaSourceText } from '../lib/projectSchemas';
import { useProjectSchemas } from './useProjectSchemas';
import { readRecentProjects } from '../lib/settings';
import {
  openedByQuery,
  prepareForQueries,
  visibleCollections,
  type SidebarFilter,
} from '../lib/sidebar';
import { whenIdle } from '../lib/yieldToPage';
import {
  composedDocument,
  switchToForm,
  switchToYaml,
  withSnapshot,
  withYamlText,
  type FrontmatterMode,
} from '../editor/entryState';
import { EntryView, type EditorTab } from '../editor/EntryView';
import { jumpTarget } from '../editor/jump';
import { SaveStatus } from '../editor/SaveStatus';
import { useEntrySession } from '../editor/useEntrySession';
import type { EntryActionHost, EntryDialogMode } from '../sidebar/entryActions';
import { Sidebar } from '../sidebar/Sidebar';
import { AppMenu } from './AppMenu';
import type { MenuItemId, MenuState } from './appMenuItems';
import type { OverlayName } from './overlays';
import { QuickSearchHost, type QuickSearchHandle } from './QuickSearchHost';
import { offersInstall } from '../panels/previewRules';
import { PreviewChip } from '../panels/PreviewChip';
import { useFind } from '../panels/useFind';
import { usePreview } from '../panels/usePreview';
import { usePublish } from '../panels/usePublish';
import { useUpdates } from '../panels/useUpdates';
import type { ConfirmRequest } from '../widgets/ConfirmDialog';
import { Header } from './Header';
import {
  ConfirmDialog,
  EntryDialog,
  FileChangedDialog,
  FindPanel,
  HistoryPanel,
  OpenProjectDialog,
  PublishDialog,
  QuickSearch,
  SchemaSourceLine,
  ShortcutSheet,
  TrashPanel,
  UpdateDialog,
  WordCount,
} from './lazyPanels';
import { canPublish, type ShortcutAction } from './shortcuts';
import { takeStartupReads } from './startupReads';
import { LOCAL_KEYS, readLocal, restoreLocalFromStore, writeLocal } from './store';
import { Toasts } from '../widgets/Toasts';
import { useTheme } from './useTheme';
import { useFormHost } from './useFormHost';
import { useProject } from './useProject';
import { useProjectOpening } from './useProjectOpening';
import { useStatusScan } from './useStatusScan';
import { useViewSession } from './useViewSession';
import { useWindowKeys } from './useWindowKeys';
import { useToasts } from '../widgets/useToasts';


function readEditorTab(): EditorTab {
  const stored = readLocal(LOCAL_KEYS.editorTab);
  return stored === 'yaml' || stored === 'markdown' ? stored : 'form';
}

function preferredMode(): FrontmatterMode {
  return readLocal(LOCAL_KEYS.frontmatterMode) === 'yaml' ? 'yaml' : 'form';
}

export function TessalineApp() {
  const { toasts, showToast, dismissToast } = useToasts();
  const theme = useTheme();
  const [spellcheck, setSpellcheck] = useState(() => readLocal(LOCAL_KEYS.spellcheck) !== 'off');
  // The running program's version, as the core reports it at start.
  const [appVersion, setAppVersion] = useState<string | null>(null);

  const showError = useCallback((error: unknown) => showToast('error', friendlyMessage(error)), [showToast]);
  const project = useProject(showError);
  const { projectRoot, currentRoot, setProjectRoot, collections, listedFor, listingBusy, recent, setRecent, gitStatus } =
    project;
  const { refreshListing, refreshGitStatus, refreshListingAndGit, startSession } = project;

  // View
  const [editorTab, setEditorTab] = useState<EditorTab>(readEditorTab);
  const [filter, setFilter] = useState<SidebarFilter>('all');
  // The quick search's text, which filters the sidebar. The dialog hands it on as a transition,
  // so a keystroke never waits for the sidebar.
  const [query, setQuery] = useState('');
  const [optimizeImages, setOptimizeImages] = useState(true);

  // Overlays
  const [entryDialog, setEntryDialog] = useState<EntryDialogMode | null>(null);
  const [confirmRequest, setConfirmRequest] = useState<ConfirmRequest | null>(null);
  const [openProjectDialog, setOpenProjectDialog] = useState(false);
  const quickSearch = useRef<QuickSearchHandle>(null);

  const projectSchemas = useProjectSchemas(projectRoot, showToast);
  const schema = projectSchemas.schemas.schema;

  // The shared confirmation dialog, answered as true (confirmed) or false.
  const confirmInPage = useCallback(
    (request: Pick<ConfirmRequest, 'title' | 'message' | 'confirmLabel'>) =>
      new Promise<boolean>((resolve) =>
        setConfirmRequest({ ...request, action: () => resolve(true), cancelled: () => resolve(false) }),
      ),
    [],
  );

  const askToDiscard = useCallback(
    (fileName: string) =>
      confirmInPage({
        title: 'Discard unsaved changes?',
        message: `Your changes to ${fileName} have not been saved. Discard them?`,
        confirmLabel: 'Discard changes',
      }),
    [confirmInPage],
  );

  const session = useEntrySession({
    projectRoot: currentRoot,
    preferredMode,
    showError: (message) => showToast('error', message),
    entryStatusChanged: (path, data) => setStatus(path, data),
    saved: () => void refreshGitStatus(),
    confirmDiscard: askToDiscard,
  });
  const { entry, openEntry, flushAutosave, cancelAutosave, clearEntry, leaveEntry, saveNow, setEntry } = session;
  const {
    sidebarOpen,
    setSidebarOpen,
    openCols,
    setOpenCols,
    openFolders,
    setOpenFolders,
    imageUploadDir,
    setImageUploadDir,
  } = useViewSession({ projectRoot, listedFor, collections, selectedPath: entry.selectedPath, openEntry });
  const { statuses, scanning, setStatus, dropStatus, clearStatuses } = useStatusScan({
    projectRoot,
    collections,
    openCols,
    schema,
  });

  // Panels and the project's tools.
  const preview = usePreview({ projectRoot: currentRoot, showToast });
  const updates = useUpdates({ appVersion: () => appVersion, showToast });
  const find = useFind({ projectRoot: currentRoot, showToast, refreshListingAndGit });
  const publish = usePublish({
    projectRoot: currentRoot,
    saveIfDirty: async () => {
      if (session.dirty) await session.saveNow();
    },
    refreshGitStatus,
    schema: () => schema,
    collections: () => collections,
    showToast,
  });
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const [findOpen, setFindOpen] = useState(false);
  const [trashOpen, setTrashOpen] = useState(false);
  const [historyOpen, setHistoryOpen] = useState(false);

  // ---------------------------------------------------------------------------------------
  // Opening a project

  const leaveProject = useCallback(() => {
    // The preview and the search results belong to the project that was open.
    preview.projectChanged();
    find.clearResults();
    setHistoryOpen(false);
    clearEntry();
    clearStatuses();
    setOpenCols({});
    setOpenFolders({});
  }, [preview, find, clearEntry, clearStatuses, setOpenCols, setOpenFolders]);
  const showOpenDialog = useCallback(() => setOpenProjectDialog(true), []);
  const { openProject, chooseProject } = useProjectOpening({
    project,
    leaveEntry,
    leaveProject,
    showError,
    showOpenDialog,
  });

  // ---------------------------------------------------------------------------------------
  // Start-up

  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    if (!/mac/i.test(navigator.platform)) document.documentElement.classList.add('no-vibrancy');

    const reads = takeStartupReads();
    void (async () => {
      if (await restoreLocalFromStore(reads.mirroredPreferences)) {
        theme.reread();
        setSpellcheck(readLocal(LOCAL_KEYS.spellcheck) !== 'off');
        setEditorTab(readEditorTab());
      }
    })();
    reads.appVersion.then(
      (info) => setAppVersion(info.version),
      () => undefined,
    );
    void (async () => {
      try {
        const [settings, optimize, fromCommandLine] = await Promise.all([
          reads.settings,
          reads.optimizeImages,
          reads.commandLineProject,
        ]);
        setRecent(readRecentProjects(settings));
        if (typeof optimize === 'boolean') setOptimizeImages(optimize);
        if (fromCommandLine) {
          await openProject(fromCommandLine);
          return;
        }
        const last = await reads.lastProject;
        if (typeof last === 'string' && last !== '') {
          setProjectRoot(last);
          await startSession(last);
        }
      } catch (error) {
        showError(error);
      }
    })();
  }, [openProject, startSession, setProjectRoot, setRecent, showError, theme]);

  // The window's close button: write what is pending, then let it close.
  useEffect(
    () =>
      listen('window://close-requested', () => {
        void flushAutosave()
          .catch(() => undefined)
          .then(() => invoke('shell_window_close'))
          .catch(() => undefined);
      }),
    [flushAutosave],
  );

  // ---------------------------------------------------------------------------------------
  // The query and the sidebar

  // A typed query opens every collection it leaves; the marks stay when it is cleared. Set with
  // the query itself, in the same render, and again when the listing changes under it.
  const followQuery = useCallback(
    (text: string) => {
      setQuery(text);
      setOpenCols((cols) => openedByQuery(cols, collections, text));
    },
    [collections, setOpenCols],
  );
  useEffect(() => {
    setOpenCols((cols) => openedByQuery(cols, collections, query));
  }, [query, collections, setOpenCols]);
  // Ready for the first search of a listed project: the quick search's code is fetched at once
  // (a search may follow the sidebar's first frame), and while the page is idle the lower-case
  // names its first key matches against and each collection's folder tree, which a query cuts
  // down at every key, are made.
  useEffect(() => {
    if (collections.length === 0) return undefined;
    QuickSearch.preload();
    const cancels = [
      whenIdle(() => prepareForQueries(collections), 2000),
      ...collections.map((collection) => whenIdle(() => void collectionTree(collection.name, collection.files), 4000)),
    ];
    return () => cancels.forEach((cancel) => cancel());
  }, [collections]);

  // ---------------------------------------------------------------------------------------
  // View operations

  const chooseTab = useCallback(
    (tab: EditorTab) => {
      if (tab === 'form') {
        const switched = switchToForm(entry);
        if (!switched.ok) {
          showToast('error', switched.error);
          return;
        }
        session.setEntry(() => switched.entry);
        writeLocal(LOCAL_KEYS.frontmatterMode, 'form');
      } else if (tab === 'yaml') {
        session.setEntry(switchToYaml);
        writeLocal(LOCAL_KEYS.frontmatterMode, 'yaml');
      }
      setEditorTab(tab);
      writeLocal(LOCAL_KEYS.editorTab, tab);
    },
    [entry, session, showToast],
  );

  const toggleSpellcheck = useCallback(() => {
    setSpellcheck((on) => {
      writeLocal(LOCAL_KEYS.spellcheck, on ? 'off' : 'on');
      return !on;
    });
  }, []);

  const reload = useCallback(async () => {
    await flushAutosave().catch(() => undefined);
    try {
      await invoke('reload_app_webview');
    } catch {
      window.location.reload();
    }
  }, [flushAutosave]);

  // Opening an entry from elsewhere than its row (search, a new file) shows its row: the
  // collection and the folders on its path open. A restored session keeps the folders closed.
  const revealAndOpen = useCallback(
    (path: string) => {
      setOpenCols((cols) => withCollectionOpen(cols, path));
      setOpenFolders((folders) => withFoldersOpen(folders, path));
      return openEntry(path);
    },
    [openEntry, setOpenCols, setOpenFolders],
  );

  // Choosing an entry or closing the dialog in any other way clears the query.
  const quickSearchClosed = useCallback(() => setQuery(''), []);
  const chooseFromSearch = useCallback((path: string) => void revealAndOpen(path), [revealAndOpen]);

  const isGitRepo = gitStatus?.isRepo === true;
  const loadingAnything = listingBusy || session.loading;
  const publishAllowed = canPublish({
    hasProject: projectRoot !== null,
    isGitRepo,
    loading: loadingAnything,
    publishing: publish.running,
  });

  const loadSnapshot = useCallback(
    async (text: string) => {
      // The history panel has loaded this code already.
      const { splitSnapshot } = await import('../panels/snapshot');
      const parts = splitSnapshot(text);
      if (!parts) {
        showToast('error', 'Could not parse this snapshot.');
        return;
      }
      let held = '';
      setEntry((current) => {
        const loaded = withSnapshot(current, parts);
        held = composedDocument(loaded);
        return loaded;
      });
      session.holdDocument(held);
      showToast('success', 'Snapshot loaded into the editor. Save when you are ready.');
    },
    [setEntry, session, showToast],
  );

  const runAction = (action: ShortcutAction | MenuItemId) => {
    switch (action) {
      case 'open-project':
        return void chooseProject();
      case 'cycle-theme':
        return theme.cycle();
      case 'reload':
        return void reload();
      case 'save':
        return void saveNow();
      case 'quick-search':
        return quickSearch.current?.toggle();
      case 'find':
        return setFindOpen((open) => !open && currentRoot() !== null);
      case 'shortcuts':
        return setShortcutsOpen(true);
      case 'history':
        return setHistoryOpen(entry.selectedPath !== null);
      case 'trash':
        return setTrashOpen(currentRoot() !== null);
      case 'preview':
        return preview.view.state === 'running' ? preview.open() : void preview.start();
      case 'install':
        return void preview.install();
      case 'publish':
        return void publish.start();
      case 'updates':
        return void updates.check(true);
    }
  };

  // Keyboard shortcuts of the whole window.
  const shortcutContext = {
    hasProject: projectRoot !== null,
    hasEntry: entry.selectedPath !== null,
    previewBusy: preview.busy,
    installOffered: offersInstall(preview.view),
    canPublish: publishAllowed,
  };

  // Escape closes one overlay, in a fixed order, before anything else sees the key.
  const conflictShown = projectRoot !== null && entry.selectedPath !== null && entry.conflictText !== null;
  const openOverlays: Partial<Record<OverlayName, boolean>> = {
    confirm: confirmRequest !== null,
    'file-changed': conflictShown,
    'entry-dialog': entryDialog !== null && projectRoot !== null,
    shortcuts: shortcutsOpen,
    publish: publish.dialog !== null,
    update: updates.dialogOpen,
    find: findOpen && projectRoot !== null,
    trash: trashOpen && projectRoot !== null,
    history: historyOpen && entry.selectedPath !== null,
  };
  const closeOverlay = (name: OverlayName) => {
    switch (name) {
      case 'confirm':
        confirmRequest?.cancelled?.();
        return setConfirmRequest(null);
      case 'file-changed':
        return session.dismissConflict();
      case 'entry-dialog':
        return setEntryDialog(null);
      case 'shortcuts':
        return setShortcutsOpen(false);
      case 'publish':
        return publish.dialog?.close();
      case 'update':
        return updates.setDialogOpen(false);
      case 'find':
        return setFindOpen(false);
      case 'trash':
        return setTrashOpen(false);
      case 'history':
        return setHistoryOpen(false);
    }
  };
  useWindowKeys({ openOverlays, closeOverlay, context: shortcutContext, run: runAction });

  const visible = useMemo(
    () => visibleCollections(collections, query, filter, statuses),
    [collections, query, filter, statuses],
  );

  const actionHost: EntryActionHost | null = projectRoot
    ? {
        projectRoot,
        collections,
        schema,
        selectedPath: entry.selectedPath,
        refreshListing,
        refreshListingAndGit,
        openCollection: (name) => setOpenCols((cols) => ({ ...cols, [name]: true })),
        openEntry: revealAndOpen,
        flushAutosave,
        cancelAutosave,
        clearEntry,
        dropStatus,
        showToast,
        setDialog: setEntryDialog,
      }
    : null;

  const hasEntry = entry.selectedPath !== null;
  const formHost = useFormHost({
    entryPath: entry.selectedPath,
    projectRoot,
    collections,
    schema,
    imageUploadDir,
    setImageUploadDir,
    optimizeImages,
    showToast,
    setEntry,
    confirmInPage,
  });
  const editorJump = useMemo(() => {
    const request = session.jump;
    if (!request || request.path !== entry.selectedPath) return null;
    const target = jumpTarget(request.hit, entry.frontmatterText, entry.droppedBodyLines, entry.body);
    return target ? { ...target, id: request.id } : null;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only a new jump moves the cursor; later edits of the entry do not
  }, [session.jump]);
  const shownTab: EditorTab = editorTab === 'form' && entry.yamlError !== null ? 'yaml' : editorTab;

  const menuState: MenuState = {
    platform: navigator.platform,
    hasProject: projectRoot !== null,
    hasEntry,
    preview: preview.view,
    previewBusy: preview.busy,
    isGitRepo,
    loading: loadingAnything,
    publishing: publish.running,
    branch: gitStatus?.branch ?? null,
    hasChanges: gitStatus?.hasChanges === true,
    updateKnown: updates.update !== null,
  };
  const appMenu = (upwards: boolean) => (
    <AppMenu
      upwards={upwards}
      state={menuState}
      theme={theme.preference}
      spellcheck={spellcheck}
      onChoose={runAction}
      onTheme={theme.setPreference}
      onSpellcheck={toggleSpellcheck}
    />
  );

  return (
    <div
      className="app"
      data-loading={loadingAnything}
    >
      <Sidebar
        open={sidebarOpen}
        projectRoot={projectRoot}
        collections={collections}
        visible={visible}
        loading={listingBusy}
        filter={filter}
        query={query}
        openCols={openCols}
        openFolders={openFolders}
        statuses={statuses}
        scanning={scanning}
        selectedPath={entry.selectedPath}
        recent={recent}
        appMenu={sidebarOpen && appMenu(true)}
        onHide={() => setSidebarOpen(false)}
        onFilter={setFilter}
        onToggleCollection={(name) => setOpenCols((cols) => ({ ...cols, [name]: cols[name] !== true }))}
        onToggleFolder={(path) => setOpenFolders((folders) => ({ ...folders, [path]: folders[path] === false }))}
        onOpenEntry={(path) => void openEntry(path)}
        onOpenProject={(root) => void openProject(root)}
        onQuickSearch={() => quickSearch.current?.open()}
        onDialog={setEntryDialog}
      />
      <main className="main">
        <Header
          sidebarOpen={sidebarOpen}
          hasProject={projectRoot !== null}
          hasEntry={hasEntry}
          yamlError={entry.yamlError}
          tab={shownTab}
          appMenu={!sidebarOpen && appMenu(false)}
          status={
            <>
              {hasEntry && (
                <WordCount path={entry.selectedPath} body={entry.body} link={session.bodyLink} />
              )}
              {projectRoot && preview.view.state === 'running' && preview.view.port !== null && (
                <PreviewChip port={preview.view.port} onOpen={preview.open} onStop={() => void preview.stop()} />
              )}
              {hasEntry && (
                <SaveStatus
                  saveError={entry.saveError}
                  saving={session.activity.saving}
                  autosavePending={session.activity.autosavePending}
                  dirty={session.dirty}
                  lastSavedAt={entry.lastSavedAt}
                  onRetry={() => void saveNow()}
                />
              )}
            </>
          }
          onShowSidebar={() => setSidebarOpen(true)}
          onTab={chooseTab}
        />
        <div className="panes">
          <EntryView
            hasProject={projectRoot !== null}
            entry={entry}
            tab={shownTab}
            spellcheck={spellcheck}
            markdown={{
              projectRoot,
              optimizeImages,
              collections,
              jump: editorJump,
              showToast,
              bodyLink: session.bodyLink,
              bodyRevision: session.bodyRevision,
            }}
            onYamlChange={(text) => session.setEntry((current) => withYamlText(current, text))}
            form={
              formHost && {
                host: formHost,
                schema: schemaForPath(schema, formHost.entryPath),
                sourceLine: (
                  <SchemaSourceLine
                    text={schemaSourceText(
                      projectSchemas.schemas.sources[collectionOf(formHost.entryPath) ?? ''] ?? null,
                      collectionOf(formHost.entryPath),
                    )}
                    refresh={projectSchemas.refresh}
                    disabled={formHost.disabled}
                    onRefresh={() => void projectSchemas.refreshFromAstro()}
                    onInstall={() => void projectSchemas.installDependencies()}
                  />
                ),
                replaceData: (next) => session.setEntry((current) => ({ ...current, frontmatterData: next })),
              }
            }
          />
        </div>
      </main>
      {entryDialog && actionHost && (
        <EntryDialog
          key={JSON.stringify(entryDialog)}
          mode={entryDialog}
          host={actionHost}
          onClose={() => setEntryDialog(null)}
        />
      )}
      {projectRoot && hasEntry && entry.conflictText !== null && (
        <FileChangedDialog
          diskText={entry.conflictText}
          onDismiss={session.dismissConflict}
          onReload={() => void openEntry(entry.selectedPath ?? '', { discardEdits: true })}
          onOverwrite={() => void saveNow({ forced: true })}
        />
      )}
      {findOpen && projectRoot && (
        <FindPanel
          model={find}
          onClose={() => setFindOpen(false)}
          onOpenHit={(hit) => {
            setFindOpen(false);
            session.setPendingJump(hit);
            void revealAndOpen(hit.path);
          }}
        />
      )}
      {trashOpen && projectRoot && (
        <TrashPanel
          projectRoot={projectRoot}
          showToast={showToast}
          confirm={setConfirmRequest}
          refreshListingAndGit={refreshListingAndGit}
          onClose={() => setTrashOpen(false)}
        />
      )}
      {historyOpen && projectRoot && entry.selectedPath && (
        <HistoryPanel
          projectRoot={projectRoot}
          entryPath={entry.selectedPath}
          showToast={showToast}
          confirm={setConfirmRequest}
          loadSnapshot={(text) => void loadSnapshot(text)}
          onClose={() => setHistoryOpen(false)}
        />
      )}
      {publish.dialog && <PublishDialog dialog={publish.dialog} busy={publish.busy} />}
      {updates.dialogOpen && (
        <UpdateDialog
          update={updates.update}
          appVersion={appVersion}
          downloading={updates.downloading}
          onLater={() => updates.setDialogOpen(false)}
          onDownload={() => void updates.downloadAndRestart()}
        />
      )}
      {shortcutsOpen && (
        <ShortcutSheet
          platform={navigator.platform}
          withInstall={offersInstall(preview.view)}
          onClose={() => setShortcutsOpen(false)}
        />
      )}
      {confirmRequest && <ConfirmDialog request={confirmRequest} onClose={() => setConfirmRequest(null)} />}
      {openProjectDialog && (
        <OpenProjectDialog recent={recent} onOpen={(root) => void openProject(root)} onClose={() => setOpenProjectDialog(false)} />
      )}
      <QuickSearchHost
        handle={quickSearch}
        enabled={projectRoot !== null}
        collections={collections}
        query={query}
        onQuery={followQuery}
        onChoose={chooseFromSearch}
        onClosed={quickSearchClosed}
      />
      <Toasts toasts={toasts} onDismiss={dismissToast} />
    </div>
  );
}
