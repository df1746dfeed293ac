// The core's git answers, read defensively: whatever arrives, the interface works with these shapes.
import type { GitCommitPushResult, GitRepoStatus } from '../lib/commands';

export type { GitCommitPushResult, GitRepoStatus };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// Null when the answer is not a status at all; odd members fall back to "no".
export function readGitStatus(value: unknown): GitRepoStatus | null {
  if (!isRecord(value) || typeof value.isRepo !== 'boolean') return null;
  const changedFiles = Array.isArray(value.changedFiles)
    ? value.changedFiles.filter((line): line is string => typeof line === 'string' && line !== '')
    : [];
  return {
    isRepo: value.isRepo,
    branch: typeof value.branch === 'string' && value.branch !== '' ? value.branch : null,
    hasChanges: value.hasChanges === true,
    hasRemote: value.hasRemote === true,
    changedFiles,
  };
}

// An answer that is not a result reads as "nothing happened", with the reason as its error.
export function readCommitPushResult(value: unknown): GitCommitPushResult {
  if (!isRecord(value)) return { committed: false, pushed: false, error: 'Unreadable answer from git.' };
  const error = typeof value.error === 'string' && value.error.trim() !== '' ? value.error : null;
  return { committed: value.committed === true, pushed: value.pushed === true, error };
}
