// The open project: its root, its listing and its git status, and the recent projects. Answers
// that come back after another project opened are dropped. The root is also kept in a ref, set
// with the state, for the operations that must know the project as it is when an answer lands.
import { useCallback, useRef, useState } from 'react';
import { invoke } from '../lib/bridge';
import type { ContentCollection } from '../lib/sidebar';
import { readGitStatus, type GitRepoStatus } from '../panels/gitStatus';

export function useProject(showError: (error: unknown) => void) {
  const [projectRoot, setProjectRootState] = useState<string | null>(null);
  const rootRef = useRef<string | null>(null);
  const [collections, setCollections] = useState<ContentCollection[]>([]);
  // The project the listing belongs to; null until the first listing of the open one is in.
  const [listedFor, setListedFor] = useState<string | null>(null);
  const [listingBusy, setListingBusy] = useState(false);
  const [recent, setRecentState] = useState<string[]>([]);
  const recentRef = useRef<string[]>([]);
  const [gitStatus, setGitStatus] = useState<GitRepoStatus | null>(null);

  const currentRoot = useCallback(() => rootRef.current, []);
  const currentRecent = useCallback(() => recentRef.current, []);

  const setRecent = useCallback((list: string[]) => {
    recentRef.current = list;
    setRecentState(list);
  }, []);

  const setProjectRoot = useCallback((root: string | null) => {
    rootRef.current = root;
    setProjectRootState(root);
  }, []);

  // Another project: nothing of the old one's listing stays.
  const switchTo = useCallback(
    (root: string) => {
      setProjectRoot(root);
      setCollections([]);
      setListedFor(null);
    },
    [setProjectRoot],
  );

  // `asked`: a listing already on its way for the open project.
  const refreshListing = useCallback(async (asked?: Promise<ContentCollection[]>) => {
    const root = rootRef.current;
    if (!root) return;
    setListingBusy(true);
    let listed: ContentCollection[] = [];
    try {
      listed = await (asked ?? invoke('list_content_entries', { projectRoot: root }));
    } catch (error) {
      showError(error);
    }
    if (rootRef.current === root) {
      setCollections(listed);
      setListedFor(root);
    }
    setListingBusy(false);
  }, [showError]);

  const refreshGitStatus = useCallback(async (): Promise<GitRepoStatus | null> => {
    const root = rootRef.current;
    if (!root) return null;
    let status: GitRepoStatus | null = null;
    try {
      status = readGitStatus(await invoke('git_repo_status', { projectRoot: root }));
    } catch {
      status = null;
    }
    if (rootRef.current === root) setGitStatus(status);
    return status;
  }, []);

  // A project's session starts, and its listing is asked for beside it (the listing does not
  // wait on it). A session that cannot start is the one error shown; its listing is dropped.
  const startSession = useCallback(
    async (root: string) => {
      const listing = invoke('list_content_entries', { projectRoot: root });
      listing.catch(() => undefined);
      await invoke('tessaline_session_init', { projectRoot: root });
      await refreshListing(listing);
      await refreshGitStatus();
    },
    [refreshListing, refreshGitStatus],
  );

  const refreshListingAndGit = useCallback(async () => {
    await refreshListing();
    await refreshGitStatus();
  }, [refreshListing, refreshGitStatus]);

  return {
    projectRoot,
    currentRoot,
    setProjectRoot,
    switchTo,
    collections,
    listedFor,
    listingBusy,
    recent,
    currentRecent,
    setRecent,
    gitStatus,
    refreshListing,
    refreshGitStatus,
    refreshListingAndGit,
    startSession,
  };
}
