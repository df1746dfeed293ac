// Rules of "Find in project": what a search run is, when a replace must search again, and the
// texts the panel shows.
import type { SearchHit } from '../lib/commands';

export type { SearchHit };

export type SearchOptions = { caseSensitive: boolean; wholeWord: boolean; useRegex: boolean };

// The query and options a search ran with.
export type SearchRun = { query: string } & SearchOptions;

export const MAX_SHOWN_HITS = 200;

export const NO_RESULTS_TEXT = 'No results yet. Run a search.';
export const NO_MATCHES_TO_REPLACE = 'Run a search with matches first.';

// The query goes to the core exactly as typed; only a blank one is held back.
export function isSendableQuery(query: string): boolean {
  return query.trim() !== '';
}

// The files a replace touches: each hit's path once, in the order the hits first name them.
export function hitPaths(hits: readonly SearchHit[]): string[] {
  return [...new Set(hits.map((hit) => hit.path))];
}

// A replace works from the hits of a search with the very query and options now set.
export function needsNewSearch(lastRun: SearchRun | null, current: SearchRun): boolean {
  if (lastRun === null) return true;
  return (
    lastRun.query !== current.query ||
    lastRun.caseSensitive !== current.caseSensitive ||
    lastRun.wholeWord !== current.wholeWord ||
    lastRun.useRegex !== current.useRegex
  );
}

export function matchCountText(n: number): string {
  return n === 1 ? '1 match' : `${n} matches`;
}

// The line above the hit list.
export function resultsText(n: number): string {
  return n === 0 ? NO_RESULTS_TEXT : matchCountText(n);
}

export function hitLabel(hit: SearchHit): string {
  return `${hit.path}:${hit.line}:${hit.col}`;
}

export function shownHits<T>(hits: readonly T[]): T[] {
  return hits.slice(0, MAX_SHOWN_HITS);
}

export function updatedFilesText(n: number): string {
  return `Updated ${n} file(s).`;
}
