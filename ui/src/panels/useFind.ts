// The session's "Find in project" state: the root holds it so that it outlives the panel.
import { useCallback, useRef, useState } from 'react';
import { invoke } from '../lib/bridge';
import { friendlyMessage } from '../lib/friendlyMessage';
import type { ShowToast } from '../widgets/useToasts';
import {
  hitPaths,
  isSendableQuery,
  needsNewSearch,
  NO_MATCHES_TO_REPLACE,
  updatedFilesText,
  type SearchHit,
  type SearchRun,
} from './findRules';

export type FindHost = {
  projectRoot: () => string | null;
  showToast: ShowToast;
  refreshListingAndGit: () => Promise<void>;
};

export type FindModel = {
  query: string;
  setQuery: (query: string) => void;
  replacement: string;
  setReplacement: (replacement: string) => void;
  caseSensitive: boolean;
  setCaseSensitive: (on: boolean) => void;
  wholeWord: boolean;
  setWholeWord: (on: boolean) => void;
  useRegex: boolean;
  setUseRegex: (on: boolean) => void;
  hits: SearchHit[];
  busy: boolean;
  lastRun: SearchRun | null;
  search: () => Promise<void>;
  replaceAll: () => Promise<void>;
  // Hits belong to the project they were found in: the root calls this when the project changes.
  clearResults: () => void;
};

export function useFind(host: FindHost): FindModel {
  const [query, setQuery] = useState('');
  const [replacement, setReplacement] = useState('');
  const [caseSensitive, setCaseSensitive] = useState(false);
  const [wholeWord, setWholeWord] = useState(false);
  const [useRegex, setUseRegex] = useState(false);
  const [hits, setHitsState] = useState<SearchHit[]>([]);
  const [busy, setBusyState] = useState(false);
  const [lastRun, setLastRunState] = useState<SearchRun | null>(null);

  const hostRef = useRef(host);
  hostRef.current = host;
  // Mirrors of the state that a running action reads after its awaits.
  const hitsRef = useRef<SearchHit[]>([]);
  const lastRunRef = useRef<SearchRun | null>(null);
  const busyRef = useRef(false);
  // Bumped by clearResults: answers of runs started before it are dropped.
  const generation = useRef(0);

  const setBusy = (on: boolean) => {
    busyRef.current = on;
    setBusyState(on);
  };

  const stillCurrent = (gen: number, root: string) =>
    generation.current === gen && hostRef.current.projectRoot() === root;

  // One search; the hits, or null when it failed (already reported) or its project is gone.
  const runSearch = async (root: string, run: SearchRun, gen: number): Promise<SearchHit[] | null> => {
    let found: SearchHit[];
    try {
      const answer = await invoke('project_search', { projectRoot: root, ...run });
      found = Array.isArray(answer) ? answer : [];
    } catch (error) {
      hostRef.current.showToast('error', friendlyMessage(error));
      return null;
    }
    if (!stillCurrent(gen, root)) return null;
    hitsRef.current = found;
    lastRunRef.current = run;
    setHitsState(found);
    setLastRunState(run);
    return found;
  };

  // Both actions start only with a project, a non-blank query and nothing else running.
  const begin = (): { root: string; run: SearchRun; gen: number } | null => {
    const root = hostRef.current.projectRoot();
    if (root === null || !isSendableQuery(query) || busyRef.current) return null;
    setBusy(true);
    return { root, run: { query, caseSensitive, wholeWord, useRegex }, gen: generation.current };
  };

  const search = async () => {
    const started = begin();
    if (!started) return;
    try {
      await runSearch(started.root, started.run, started.gen);
    } finally {
      setBusy(false);
    }
  };

  const replaceAll = async () => {
    const started = begin();
    if (!started) return;
    const { root, run, gen } = started;
    const { showToast } = hostRef.current;
    try {
      let current: SearchHit[] | null = hitsRef.current;
      if (needsNewSearch(lastRunRef.current, run)) {
        current = await runSearch(root, run, gen);
        if (current === null) return;
      }
      const paths = hitPaths(current);
      if (paths.length === 0) {
        showToast('info', NO_MATCHES_TO_REPLACE);
        return;
      }
      let changed: unknown;
      try {
        changed = await invoke('project_replace_in_files', {
          projectRoot: root,
          query: run.query,
          replacement,
          caseSensitive: run.caseSensitive,
          wholeWord: run.wholeWord,
          useRegex: run.useRegex,
          paths,
        });
      } catch (error) {
        showToast('error', friendlyMessage(error));
        return;
      }
      showToast('success', updatedFilesText(Array.isArray(changed) ? changed.length : 0));
      try {
        await hostRef.current.refreshListingAndGit();
      } catch (error) {
        showToast('error', friendlyMessage(error));
      }
      if (stillCurrent(gen, root)) await runSearch(root, run, gen);
    } finally {
      setBusy(false);
    }
  };

  const clearResults = useCallback(() => {
    generation.current += 1;
    hitsRef.current = [];
    lastRunRef.current = null;
    setHitsState([]);
    setLastRunState(null);
  }, []);

  return {
    query,
    setQuery,
    replacement,
    setReplacement,
    caseSensitive,
    setCaseSensitive,
    wholeWord,
    setWholeWord,
    useRegex,
    setUseRegex,
    hits,
    busy,
    lastRun,
    search,
    replaceAll,
    clearResults,
  };
}
