// The publish flow: save, look at git's changes, check the changed entries, then ask for a
// message and have the core commit and push.
import { useCallback, useRef, useState } from 'react';
import type { ContentCollection } from '../lib/sidebar';
import { invoke } from '../lib/bridge';
import { composeDocument } from '../lib/document';
import { friendlyMessage } from '../lib/friendlyMessage';
import { loadFrontmatterCodec } from '../lib/frontmatterCodec';
import type { SchemaMap } from '../lib/schema';
import type { ShowToast } from '../widgets/useToasts';
import { readCommitPushResult, type GitRepoStatus } from './gitStatus';
import type { PublishCheckIssue } from './publishRules';

// The checks and messages load with the first publish, not with the first screen.
const loadRules = async () => {
  await loadFrontmatterCodec();
  return import('./publishRules');
};

export type PublishHost = {
  projectRoot: () => string | null;
  saveIfDirty: () => Promise<void>;
  refreshGitStatus: () => Promise<GitRepoStatus | null>;
  schema: () => SchemaMap | null;
  // The listing, so changes in folders the site's content configuration names map to entries.
  collections?: () => readonly ContentCollection[];
  showToast: ShowToast;
};

export type PublishDialogState = {
  status: GitRepoStatus;
  warnings: PublishCheckIssue[];
  message: string;
  setMessage: (message: string) => void;
  publish: () => Promise<void>;
  close: () => void;
};

export type Publish = {
  start: () => Promise<void>;
  busy: boolean;
  running: boolean;
  dialog: PublishDialogState | null;
};

type Open = { root: string; status: GitRepoStatus; warnings: PublishCheckIssue[]; message: string };

async function readDocument(projectRoot: string, relativePath: string): Promise<string | null> {
  try {
    const parts = await invoke('read_content_file', { projectRoot, relativePath });
    if (typeof parts?.frontmatter !== 'string' || typeof parts.body !== 'string') return null;
    return composeDocument(parts.frontmatter, parts.body);
  } catch {
    return null;
  }
}

export function usePublish(host: PublishHost): Publish {
  const hostRef = useRef(host);
  hostRef.current = host;
  const [open, setOpen] = useState<Open | null>(null);
  const [busy, setBusy] = useState(false);
  const [checking, setChecking] = useState(false);
  // Guards against a second run started before the first one's state has rendered.
  const runningRef = useRef(false);
  const openRef = useRef<Open | null>(null);
  openRef.current = open;

  const start = useCallback(async () => {
    const root = hostRef.current.projectRoot();
    if (root === null || runningRef.current) return;
    runningRef.current = true;
    setChecking(true);
    const stillHere = () => hostRef.current.projectRoot() === root;
    try {
      const rules = await loadRules();
      await hostRef.current.saveIfDirty();
      if (!stillHere()) return;
      const status = await hostRef.current.refreshGitStatus();
      if (!stillHere()) return;
      if (status === null || !status.hasChanges || status.changedFiles.length === 0) {
        hostRef.current.showToast('info', rules.NOTHING_TO_PUBLISH);
        return;
      }

      const schema = hostRef.current.schema();
      const issues: PublishCheckIssue[] = [];
      const readPaths: string[] = [];
      for (const path of rules.contentPathsFromStatus(status.changedFiles, hostRef.current.collections?.() ?? [])) {
        const document = await readDocument(root, path);
        if (!stillHere()) return;
        if (document !== null) readPaths.push(path);
        issues.push(...rules.checkEntry(path, document, schema));
      }

      const blocking = rules.firstBlocking(issues);
      if (blocking) {
        hostRef.current.showToast('error', rules.blockingToast(blocking));
        return;
      }
      setOpen({ root, status, warnings: issues, message: rules.prefilledMessage(readPaths) });
    } catch (error) {
      hostRef.current.showToast('error', friendlyMessage(error));
    } finally {
      runningRef.current = false;
      setChecking(false);
    }
  }, []);

  const close = useCallback(() => setOpen(null), []);

  const setMessage = useCallback((message: string) => {
    setOpen((current) => (current ? { ...current, message } : current));
  }, []);

  const publish = useCallback(async () => {
    const current = openRef.current;
    const message = current?.message.trim() ?? '';
    if (current === null || message === '' || runningRef.current) return;
    if (hostRef.current.projectRoot() !== current.root) {
      setOpen(null);
      return;
    }
    runningRef.current = true;
    setBusy(true);
    try {
      const rules = await loadRules();
      const answer = await invoke('git_commit_and_push', { projectRoot: current.root, message });
      const toast = rules.publishResultToast(readCommitPushResult(answer));
      if (toast) hostRef.current.showToast(toast.level, toast.text);
      setOpen(null);
      try {
        await hostRef.current.refreshGitStatus();
      } catch {
        // The status shows again on the next refresh.
      }
    } catch (error) {
      hostRef.current.showToast('error', friendlyMessage(error));
    } finally {
      runningRef.current = false;
      setBusy(false);
    }
  }, []);

  const dialog: PublishDialogState | null = open
    ? { status: open.status, warnings: open.warnings, message: open.message, setMessage, publish, close }
    : null;

  return { start, busy, running: checking || busy, dialog };
}
