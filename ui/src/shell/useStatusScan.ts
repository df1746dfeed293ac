// The sidebar's marks for the entries of the open collections: scanned again when the project,
// the listing, the open collections or the schema change, and set one by one as entries are
// opened and saved.
import { startTransition, useCallback, useEffect, useRef, useState } from 'react';
import type { FrontmatterData } from '../lib/frontmatter';
import { entryStatus, schemaForPath, type SchemaMap } from '../lib/schema';
import type { ContentCollection } from '../lib/sidebar';
import { whenTypingRests } from '../lib/yieldToPage';
import { scanEntryStatuses, scannedPaths } from '../sidebar/statusScan';
import { NO_STATUSES, withoutStatus, withStatuses, type EntryStatuses } from './entryStatuses';

// The scan's marks wait until the keys have rested this long (see whenTypingRests).
const STATUS_PUBLISH_REST_MS = 150;

export type StatusScanHost = {
  projectRoot: string | null;
  collections: ContentCollection[];
  openCols: Record<string, boolean>;
  schema: SchemaMap | null;
};

export function useStatusScan({ projectRoot, collections, openCols, schema }: StatusScanHost) {
  const [statuses, setStatuses] = useState<EntryStatuses>(NO_STATUSES);
  const [scanning, setScanning] = useState(false);

  const setStatus = useCallback(
    (path: string, data: FrontmatterData) => {
      const status = entryStatus(data, schemaForPath(schema, path));
      setStatuses((current) => new Map(current).set(path, status));
    },
    [schema],
  );
  const dropStatus = useCallback((path: string) => setStatuses((current) => withoutStatus(current, path)), []);
  const clearStatuses = useCallback(() => setStatuses(new Map()), []);

  const scanGeneration = useRef(0);
  useEffect(() => {
    const own = ++scanGeneration.current;
    if (!projectRoot) {
      setStatuses(new Map());
      setScanning(false);
      return;
    }
    const paths = scannedPaths(collections, openCols);
    setScanning(true);
    let stopWaiting = () => {};
    void scanEntryStatuses(projectRoot, paths, schema, () => own === scanGeneration.current).then((found) => {
      if (own !== scanGeneration.current) return;
      // Thousands of rows may change their marks: published when the keys rest (a query typed
      // in the quick search opens collections and starts this scan), in a render a keystroke
      // can interrupt.
      stopWaiting = whenTypingRests(() => {
        if (own !== scanGeneration.current) return;
        startTransition(() => {
          setStatuses((current) => withStatuses(current, found));
          setScanning(false);
        });
      }, STATUS_PUBLISH_REST_MS);
    });
    return () => stopWaiting();
  }, [projectRoot, collections, openCols, schema]);

  return { statuses, scanning, setStatus, dropStatus, clearStatuses };
}
