// What publishing checks before it commits: which changed files are entries, whether each entry
// is fit to go out, and the texts the flow shows.
import type { FrontmatterData } from '../lib/frontmatter';
import { frontmatterCodec } from '../lib/frontmatterCodec';
import { isEmptyValue, schemaForPath, type CollectionSchema, type SchemaMap } from '../lib/schema';
import { fileNameOf } from '../lib/entryPaths';
import type { ContentCollection } from '../lib/sidebar';
import { friendlyMessage } from '../lib/friendlyMessage';
import type { ToastLevel } from '../lib/toasts';
import type { GitCommitPushResult } from './gitStatus';

export type PublishCheckIssue = { path: string; severity: 'warning' | 'blocking'; message: string };

// A short-status line: a two-letter code and a space, or, for the first line of trimmed output
// whose code began with a space, a one-letter code and a space. The two-letter reading wins.
const STATUS_LINE = /^([ MTADRCU?!]{1,2}) (.*)$/s;
const CONTENT_PREFIX = 'src/content/';

// A project path as an entry path: below src/content as it is, or below the folder of a collection
// the content configuration places elsewhere, under that collection's name; null for neither.
export function entryPathOfProjectPath(path: string, collections: readonly ContentCollection[]): string | null {
  for (const collection of collections) {
    if (collection.folder === undefined || collection.folder === '') continue;
    const prefix = `${collection.folder}/`;
    if (path.startsWith(prefix)) return `${collection.name}/${path.slice(prefix.length)}`;
  }
  return path.startsWith(CONTENT_PREFIX) ? path.slice(CONTENT_PREFIX.length) : null;
}

export function contentPathsFromStatus(changedFiles: string[], collections: readonly ContentCollection[] = []): string[] {
  const paths: string[] = [];
  for (const line of changedFiles) {
    const match = STATUS_LINE.exec(line);
    if (!match) continue;
    const status = match[1] ?? '';
    let path = match[2] ?? '';
    if (status.includes('D')) continue;
    if (status.includes('R') || status.includes('C')) {
      const arrow = path.lastIndexOf(' -> ');
      if (arrow >= 0) path = path.slice(arrow + ' -> '.length);
    }
    path = path.trim();
    if (path.length >= 2 && path.startsWith('"') && path.endsWith('"')) path = path.slice(1, -1);
    if (path === '' || !(path.endsWith('.md') || path.endsWith('.mdx'))) continue;
    path = entryPathOfProjectPath(path, collections) ?? path;
    path = path.replace(/^\/+/u, '');
    if (path.includes('..')) continue;
    paths.push(path);
  }
  return paths;
}

// The text between the fences, or null when the document has no frontmatter block: after leading
// white space the first line is "---", and a later line is "---" once trimmed.
export function frontmatterBlockOf(text: string): string | null {
  const lines = text.trimStart().split('\n').map((line) => line.replace(/\r$/u, ''));
  if (lines[0] !== '---') return null;
  const close = lines.findIndex((line, index) => index > 0 && line.trim() === '---');
  return close < 0 ? null : lines.slice(1, close).join('\n');
}

export function hasFrontmatterBlock(text: string): boolean {
  return frontmatterBlockOf(text) !== null;
}

const DATE_KEYS = ['date', 'publishDate', 'pubDate', 'publishedAt'] as const;

function own(data: FrontmatterData, key: string): unknown {
  return Object.hasOwn(data, key) ? data[key] : undefined;
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null;
}

function schemaHasDate(collection: CollectionSchema | null): boolean {
  const properties = collection?.properties;
  if (typeof properties !== 'object' || properties === null) return false;
  if (DATE_KEYS.some((key) => Object.hasOwn(properties, key))) return true;
  return Object.values(properties).some((field: unknown) => {
    if (typeof field !== 'object' || field === null) return false;
    const format = (field as { format?: unknown }).format;
    return format === 'date' || format === 'date-time';
  });
}

function dateIsEmpty(data: FrontmatterData): boolean {
  const key = DATE_KEYS.find((name) => present(own(data, name)));
  if (key === undefined) return true;
  const value = own(data, key);
  return (typeof value === 'string' ? value : String(value)).trim() === '';
}

export function checkEntry(path: string, document: string | null, schema: SchemaMap | null): PublishCheckIssue[] {
  const warning = (message: string): PublishCheckIssue => ({ path, severity: 'warning', message });
  const blocking = (message: string): PublishCheckIssue => ({ path, severity: 'blocking', message });

  if (document === null) return [warning('Could not read file for checks (unsaved or missing).')];
  const block = frontmatterBlockOf(document);
  if (block === null) return [blocking('Missing or invalid frontmatter.')];
  const parsed = frontmatterCodec().parseFrontmatter(block);
  if (!parsed.ok) return [blocking(`Invalid YAML frontmatter: ${parsed.error}`)];

  const data = parsed.data;
  const collection = schemaForPath(schema, path);
  const issues: PublishCheckIssue[] = [];
  if (isEmptyValue(own(data, 'title'))) issues.push(blocking('Missing title'));

  const checksDate = schemaHasDate(collection) || present(own(data, 'date')) || present(own(data, 'publishDate'));
  if (checksDate && dateIsEmpty(data)) issues.push(warning('Date field is empty'));

  const required = collection?.required;
  if (Array.isArray(required)) {
    const seen = new Set<string>();
    for (const name of required) {
      if (typeof name !== 'string' || seen.has(name)) continue;
      seen.add(name);
      if (isEmptyValue(own(data, name))) issues.push(blocking(`Missing required field "${name}"`));
    }
  }
  return issues;
}

export function firstBlocking(issues: PublishCheckIssue[]): PublishCheckIssue | null {
  return issues.find((issue) => issue.severity === 'blocking') ?? null;
}

export function blockingToast(issue: PublishCheckIssue): string {
  return `Fix before publishing: ${issue.path} — ${issue.message}`;
}

// `readPaths` are the entries whose documents could be read.
export function prefilledMessage(readPaths: string[]): string {
  const only = readPaths.length === 1 ? readPaths[0] : undefined;
  if (only !== undefined) return `Update ${fileNameOf(only).replace(/\.mdx?$/u, '')}`;
  return `Update ${readPaths.length} posts`;
}

export type PublishToast = { level: ToastLevel; text: string };

export function publishResultToast(result: GitCommitPushResult): PublishToast | null {
  if (typeof result.error === 'string' && result.error.trim() !== '') {
    return { level: 'error', text: friendlyMessage(result.error) };
  }
  if (result.committed && result.pushed) return { level: 'success', text: 'Published — changes are on the remote.' };
  if (result.committed) return { level: 'success', text: 'Published locally (no remote configured to push to).' };
  return null;
}

export function changedCountText(count: number): string {
  return `${count} changed file${count === 1 ? '' : 's'}`;
}

export const NOTHING_TO_PUBLISH = 'Nothing to publish — save your work first.';
