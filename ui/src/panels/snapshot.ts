// History snapshots: splitting one back into frontmatter and body, and what the panel shows of it.

export type { HistoryVersion } from '../lib/commands';

export type SnapshotParts = { frontmatter: string; body: string };

export const SNAPSHOT_SHOWN_CHARS = 4000;

export const NO_HISTORY_TEXT = 'No history yet. History is saved when you save a file.';
export const SNAPSHOT_UNREADABLE = 'Could not parse this snapshot.';

function isFence(line: string): boolean {
  return line.trim() === '---';
}

/**
 * Splits a snapshot the way an entry file is laid out: after leading white space a line "---",
 * the frontmatter lines, a line "---" ended by a newline, then the body. Line breaks come back
 * as bare line feeds, as the editor holds them; the body loses its leading blank lines. Null
 * when the text is not laid out that way.
 */
export function splitSnapshot(text: string): SnapshotParts | null {
  const rest = text.trimStart().replace(/\r\n/g, '\n');
  const firstBreak = rest.indexOf('\n');
  if (firstBreak < 0 || !isFence(rest.slice(0, firstBreak))) return null;

  const lines: string[] = [];
  let start = firstBreak + 1;
  // Only a line with a line feed after it can close the block.
  for (let end = rest.indexOf('\n', start); end >= 0; end = rest.indexOf('\n', start)) {
    const line = rest.slice(start, end);
    if (isFence(line)) {
      return {
        frontmatter: lines.join('\n'),
        body: rest.slice(end + 1).replace(/^(?:[^\S\n]*\n)+/, ''),
      };
    }
    lines.push(line);
    start = end + 1;
  }
  return null;
}

// The part of a snapshot the panel shows, counted in characters (never half a character).
export function snapshotExcerpt(text: string, limit = SNAPSHOT_SHOWN_CHARS): { shown: string; cut: boolean } {
  const chars = Array.from(text);
  if (chars.length <= limit) return { shown: text, cut: false };
  return { shown: chars.slice(0, limit).join(''), cut: true };
}

export function snapshotCountText(n: number): string {
  return n === 1 ? '1 snapshot' : `${n} snapshots`;
}

export function versionSizeText(size: number): string {
  return `(${size} bytes)`;
}
