// The open entry as the interface holds it, and the rules that turn a read file into that state.
// The sidebar, the form and the editor all go through these functions so the saved baseline is
// always computed the same way.
import type { MarkdownParts } from '../lib/commands';
import { composeDocument } from '../lib/document';
import { trimBodyAfterFrontmatter } from '../lib/entryBody';
import type { FrontmatterData } from '../lib/frontmatter';
import { frontmatterCodec } from '../lib/frontmatterCodec';

export type FrontmatterMode = 'form' | 'yaml';

export type EntryState = {
  selectedPath: string | null;
  frontmatterText: string;
  frontmatterData: FrontmatterData;
  yamlError: string | null;
  mode: FrontmatterMode;
  body: string;
  savedBaseline: string;
  diskMtime: number | null;
  lastSavedAt: number | null;
  saveError: string | null;
  conflictText: string | null;
  // Blank lines between the closing fence and the body, dropped on open; search hits count them.
  droppedBodyLines: number;
};

export function emptyEntryState(mode: FrontmatterMode): EntryState {
  return {
    selectedPath: null,
    frontmatterText: '',
    frontmatterData: {},
    yamlError: null,
    mode,
    body: '',
    savedBaseline: '',
    diskMtime: null,
    lastSavedAt: null,
    saveError: null,
    conflictText: null,
    droppedBodyLines: 0,
  };
}

// The frontmatter as it would be written: the text itself in YAML mode or while it does not
// parse, else the form's data printed against the text so the user's formatting stays. With no
// entry open there is nothing to print (and the printer may not be loaded yet).
export function outgoingFrontmatter(entry: EntryState): string {
  if (entry.selectedPath === null || entry.mode === 'yaml' || entry.yamlError !== null) return entry.frontmatterText;
  return frontmatterCodec().serializeFrontmatter(entry.frontmatterData, entry.frontmatterText);
}

// Entries are never changed in place, so each one's document is composed once: opening composes it
// for the baseline and the session again for the same entry, a long body and the printer each time.
const composed = new WeakMap<EntryState, string>();

export function composedDocument(entry: EntryState): string {
  let document = composed.get(entry);
  if (document === undefined) {
    document = composeDocument(outgoingFrontmatter(entry), entry.body);
    composed.set(entry, document);
  }
  return document;
}

export function isDirty(entry: EntryState): boolean {
  return entry.selectedPath !== null && composedDocument(entry) !== entry.savedBaseline;
}

// The state right after opening `path`: its baseline equals its composed document, so opening
// never makes an entry dirty.
export function openedEntryState(path: string, parts: MarkdownParts, preferYaml: boolean, now: number): EntryState {
  const { body, droppedLines } = trimBodyAfterFrontmatter(parts.frontmatter, parts.body);
  const parsed = frontmatterCodec().parseFrontmatter(parts.frontmatter);
  const entry: EntryState = {
    ...emptyEntryState(preferYaml ? 'yaml' : 'form'),
    selectedPath: path,
    frontmatterText: parts.frontmatter,
    body,
    diskMtime: parts.mtimeMs,
    lastSavedAt: now,
    droppedBodyLines: droppedLines,
  };
  if (parsed.ok) {
    entry.frontmatterData = parsed.data;
  } else {
    entry.yamlError = parsed.error;
    entry.mode = 'yaml';
  }
  entry.savedBaseline = composedDocument(entry);
  return entry;
}

// The data the entry's status is computed from: the form's data, or the text parsed anew.
export function statusData(entry: EntryState): FrontmatterData {
  if (entry.mode === 'form' && entry.yamlError === null) return entry.frontmatterData;
  const parsed = frontmatterCodec().parseFrontmatter(entry.frontmatterText);
  return parsed.ok ? parsed.data : {};
}

export type ModeSwitch = { ok: true; entry: EntryState } | { ok: false; error: string };

export function switchToYaml(entry: EntryState): EntryState {
  if (entry.yamlError === null && entry.mode === 'form') {
    return { ...entry, frontmatterText: outgoingFrontmatter(entry), mode: 'yaml' };
  }
  return { ...entry, mode: 'yaml' };
}

export function switchToForm(entry: EntryState): ModeSwitch {
  const parsed = frontmatterCodec().parseFrontmatter(entry.frontmatterText);
  if (!parsed.ok) return { ok: false, error: `Cannot switch to form view: ${parsed.error}` };
  return { ok: true, entry: { ...entry, frontmatterData: parsed.data, yamlError: null, mode: 'form' } };
}

// In YAML mode the text is the source: every change is parsed again to set or clear the error.
export function withYamlText(entry: EntryState, text: string): EntryState {
  const parsed = frontmatterCodec().parseFrontmatter(text);
  return { ...entry, frontmatterText: text, yamlError: parsed.ok ? null : parsed.error, mode: 'yaml' };
}

// A snapshot from the file's history, loaded over the entry: it counts as changed (the baseline
// is emptied) but is held back from the autosave until the writer edits or saves.
export function withSnapshot(entry: EntryState, parts: { frontmatter: string; body: string }): EntryState {
  const parsed = frontmatterCodec().parseFrontmatter(parts.frontmatter);
  return {
    ...entry,
    frontmatterText: parts.frontmatter,
    body: parts.body,
    frontmatterData: parsed.ok ? parsed.data : {},
    yamlError: parsed.ok ? null : parsed.error,
    mode: parsed.ok ? 'form' : 'yaml',
    savedBaseline: '',
    conflictText: null,
  };
}
