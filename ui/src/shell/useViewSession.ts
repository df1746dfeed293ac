// The project's view (open collections and folders, the sidebar, the image folder and the open
// entry), restored once per project when its listing is in, and written back a moment after each
// change. Nothing is written until the restore has run, so an empty view never overwrites one.
import { useEffect, useRef, useState } from 'react';
import { DEFAULT_IMAGE_UPLOAD_DIR, readViewSession, withViewSession } from '../lib/settings';
import type { ContentCollection } from '../lib/sidebar';
import { SETTINGS_KEY } from './startupReads';
import { storeGet, updateStoredObject } from './store';
import { entryToRestore, withStoredMarks, type OpenMarks } from './viewSession';

const SESSION_WRITE_DELAY_MS = 300;

export type ViewSessionHost = {
  projectRoot: string | null;
  // The project the listing below belongs to.
  listedFor: string | null;
  collections: ContentCollection[];
  selectedPath: string | null;
  openEntry: (path: string) => Promise<unknown>;
};

export function useViewSession({ projectRoot, listedFor, collections, selectedPath, openEntry }: ViewSessionHost) {
  const [sidebarOpen, setSidebarOpen] = useState(true);
  const [openCols, setOpenCols] = useState<OpenMarks>({});
  const [openFolders, setOpenFolders] = useState<OpenMarks>({});
  const [imageUploadDir, setImageUploadDir] = useState(DEFAULT_IMAGE_UPLOAD_DIR);

  const generation = useRef(0);
  const restoredRoot = useRef<string | null>(null);
  const [persisting, setPersisting] = useState(false);

  useEffect(() => {
    generation.current += 1;
    restoredRoot.current = null;
    setPersisting(false);
  }, [projectRoot]);

  useEffect(() => {
    if (!projectRoot || listedFor !== projectRoot || restoredRoot.current === projectRoot) return;
    restoredRoot.current = projectRoot;
    const ownGeneration = generation.current;
    const listing = collections;
    void (async () => {
      try {
        const stored = readViewSession(await storeGet(SETTINGS_KEY), projectRoot);
        if (ownGeneration !== generation.current) return;
        const restored = entryToRestore(stored.selectedPath, listing);
        setOpenCols((current) => withStoredMarks(current, stored.openCols, restored?.collection ?? null));
        setOpenFolders((current) => withStoredMarks(current, stored.openFolders));
        setSidebarOpen(stored.sidebarOpen);
        setImageUploadDir(stored.imageUploadDir);
        if (restored) await openEntry(restored.path);
      } catch {
        // A session that cannot be read is simply not restored.
      } finally {
        if (ownGeneration === generation.current) setTimeout(() => setPersisting(true), 0);
      }
    })();
  }, [projectRoot, listedFor, collections, openEntry]);

  useEffect(() => {
    if (!persisting || !projectRoot) return undefined;
    const snapshot = { selectedPath, openCols, openFolders, sidebarOpen, imageUploadDir };
    const timer = setTimeout(() => {
      updateStoredObject(SETTINGS_KEY, (stored) => withViewSession(stored, projectRoot, snapshot)).catch(
        () => undefined,
      );
    }, SESSION_WRITE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [persisting, projectRoot, selectedPath, openCols, openFolders, sidebarOpen, imageUploadDir]);

  return {
    sidebarOpen,
    setSidebarOpen,
    openCols,
    setOpenCols,
    openFolders,
    setOpenFolders,
    imageUploadDir,
    setImageUploadDir,
  };
}
