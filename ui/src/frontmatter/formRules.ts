// The rules behind the frontmatter form: where a field goes, what it is called, which
// control edits it and how typed text becomes stored values. Data in, data out; the
// components only render what these decide.
import type { FrontmatterData } from '../lib/frontmatter';
import { deepEqual } from '../lib/values';
import { humanizeFieldName } from '../lib/labels';
import { slugify } from '../lib/names';
import { fieldType, isEmptyValue, type CollectionSchema, type FieldSchema } from '../lib/schema';
import { setAtPath, setOwn } from './fieldPaths';

export { fieldPathText, getAtPath, removeAtPath, setAtPath, type FieldPath } from './fieldPaths';

// ---------------------------------------------------------------------------
// Sections

export type SectionName = 'Content' | 'Publishing' | 'Taxonomy' | 'Media';

export const SECTION_ORDER: readonly SectionName[] = ['Content', 'Publishing', 'Taxonomy', 'Media'];

const PUBLISHING_NAMES = new Set([
  'draft',
  'isdraft',
  'is_draft',
  'status',
  'featured',
  'pinned',
  'archived',
  'hidden',
  'private',
  'order',
  'weight',
  'priority',
  'date',
  'pubdate',
  'pub_date',
  'lastmodified',
  'last_modified',
]);

// publish, published_at, updatedDate, created_ …
const PUBLISHING_PATTERN = /^(?:publish|published|updated|created)_?(?:at|date)?$/;

const MEDIA_PARTS = [
  'image',
  'img',
  'cover',
  'thumb',
  'hero',
  'banner',
  'icon',
  'logo',
  'avatar',
  'photo',
  'gallery',
  'poster',
  'video',
  'media',
];

const TAXONOMY_NAMES = new Set([
  'tag',
  'tags',
  'category',
  'categories',
  'keyword',
  'keywords',
  'topic',
  'topics',
  'author',
  'authors',
  'series',
  'taxonomy',
  'label',
  'labels',
]);

/** The form section a field belongs to, from its name alone (case-insensitive). */
export function fieldSection(name: string): SectionName {
  const lower = name.toLowerCase();
  if (PUBLISHING_NAMES.has(lower) || PUBLISHING_PATTERN.test(lower)) return 'Publishing';
  if (MEDIA_PARTS.some((part) => lower.includes(part))) return 'Media';
  if (TAXONOMY_NAMES.has(lower)) return 'Taxonomy';
  return 'Content';
}

export type SectionLayout = { section: SectionName; names: string[] };

/**
 * The form's rows by section: declared fields first (in schema order, shown even when the
 * entry lacks them), then the entry's other keys in their own order. Empty sections are left out.
 */
export function layoutFields(data: FrontmatterData, schema: CollectionSchema | null): SectionLayout[] {
  const declared = schemaProperties(schema);
  const names = Object.keys(declared ?? {});
  for (const key of Object.keys(data)) {
    // An entry's pointer to Astro's schema file is for code editors, not a field to edit.
    if (key === '$schema' && schema?.origin === 'astro') continue;
    if (declared === null || !Object.hasOwn(declared, key)) names.push(key);
  }
  return SECTION_ORDER.map((section) => ({
    section,
    names: names.filter((name) => fieldSection(name) === section),
  })).filter((group) => group.names.length > 0);
}

// ---------------------------------------------------------------------------
// Hints, long text and required fields

const HINTS = new Map<string, string>();
function hint(text: string, ...keys: string[]): void {
  for (const key of keys) HINTS.set(key, text);
}
hint('The display title for this entry', 'title');
hint('Short summary used in previews and SEO', 'description');
hint('Short summary used in previews', 'excerpt', 'summary');
hint('URL path segment for this entry', 'slug');
hint('Publication date for this entry', 'date', 'pubdate', 'publishdate', 'publishedat');
hint('When this entry was last updated', 'updatedat', 'updated');
hint('When this entry was created', 'createdat');
hint('Keep this entry out of the published site', 'draft', 'isdraft');
hint('Whether this entry is live on the site', 'published');
hint('Highlight this entry on the site', 'featured');
hint('Publication status of this entry', 'status');
hint('Position of this entry in lists', 'order', 'weight', 'priority');
hint('Keywords that group related entries', 'tags');
hint('Categories that group related entries', 'categories');
hint('Category that groups related entries', 'category');
hint('Keywords used for search and SEO', 'keywords');
hint('Who wrote this entry', 'author', 'authors');
hint('Series this entry belongs to', 'series');
hint('Cover image for this entry', 'image', 'cover', 'coverimage');
hint('Thumbnail image for this entry', 'thumbnail');
hint('Hero image for this entry', 'hero', 'heroimage');
hint('Image used when sharing on social media', 'ogimage');
hint('Images shown in this entry', 'gallery', 'images');
hint('Icon shown for this entry', 'icon');
hint('Layout template used to render this entry', 'layout');
hint('Product variants for this entry', 'variants');
hint('Canonical URL for SEO', 'canonical');
hint('Language of this entry', 'lang', 'locale');

/** The help line under a field that has no schema description. */
export function fieldHint(name: string): string {
  const known = HINTS.get(name.toLowerCase().replace(/[_-]/g, ''));
  return known ?? `The ${humanizeFieldName(name).toLowerCase()} value for this entry`;
}

const LONG_TEXT_NAMES = new Set(['description', 'body', 'content', 'excerpt', 'summary', 'markdown']);

/** Names whose text is prose, edited in a text area. */
export function isLongTextName(name: string): boolean {
  return LONG_TEXT_NAMES.has(name.toLowerCase());
}

/** Whether `parent` (a collection or an object field) declares `name` as required. */
export function isRequiredIn(parent: { properties?: unknown; required?: unknown } | null, name: string): boolean {
  if (parent === null || !isObject(parent.properties) || !Array.isArray(parent.required)) return false;
  return parent.required.includes(name);
}

/** Whether a required field's value earns the "Required field is empty." line. */
export function isRequiredEmpty(value: unknown): boolean {
  return (Array.isArray(value) && value.length === 0) || isEmptyValue(value);
}

// ---------------------------------------------------------------------------
// Length and pattern checks

// Patterns come from a stranger's schema and run at every render: a quantified group that
// holds a quantifier or a choice can backtrack for ever on a short text, so such a pattern
// is not checked at all. Longer values than this are not matched either.
const MAX_PATTERN_LENGTH = 500;
const MAX_CHECKED_LENGTH = 1_000;

/** What is wrong with a string value by its field's maxLength, minLength and pattern. */
export function fieldProblems(field: FieldSchema | null, value: unknown): string[] {
  if (field === null || typeof value !== 'string') return [];
  const problems: string[] = [];
  const length = [...value].length;
  if (typeof field.maxLength === 'number' && length > field.maxLength) {
    problems.push(`Too long: ${length} characters, at most ${field.maxLength}.`);
  }
  if (typeof field.minLength === 'number' && length < field.minLength) {
    problems.push(`Too short: ${length} characters, at least ${field.minLength}.`);
  }
  if (typeof field.pattern === 'string' && value !== '' && length <= MAX_CHECKED_LENGTH) {
    const pattern = checkablePattern(field.pattern);
    if (pattern !== null && !pattern.test(value)) problems.push(`Does not match the pattern ${field.pattern}`);
  }
  return problems;
}

const patterns = new Map<string, RegExp | null>();

/** The pattern as a regular expression, or null when it is invalid or could run for ever. */
export function checkablePattern(source: string): RegExp | null {
  const known = patterns.get(source);
  if (known !== undefined) return known;
  let pattern: RegExp | null = null;
  if (source.length <= MAX_PATTERN_LENGTH && !mayBacktrackForEver(source)) {
    try {
      pattern = new RegExp(source, 'u');
    } catch {
      pattern = null;
    }
  }
  if (patterns.size > 200) patterns.clear();
  patterns.set(source, pattern);
  return pattern;
}

// True when a group that is repeated (*, + or {n,}) holds a quantifier or an alternative, or
// the pattern has back-references: the shapes behind catastrophic backtracking. A repeated
// group that starts with a literal found nowhere else in it ("(?:-[a-z0-9]+)*", a slug's
// parts) can only match one way, so it passes.
function mayBacktrackForEver(source: string): boolean {
  if (/\\[1-9k]/.test(source)) return true;
  const groups: Array<{ start: number; risky: boolean }> = [];
  let inClass = false;
  for (let i = 0; i < source.length; i += 1) {
    const char = source[i];
    if (char === '\\') {
      i += 1;
      continue;
    }
    if (inClass) {
      if (char === ']') inClass = false;
      continue;
    }
    if (char === '[') inClass = true;
    else if (char === '(') groups.push({ start: i + 1, risky: false });
    else if (char === '|' || char === '*' || char === '+' || (char === '{' && /^\{\d+,/.test(source.slice(i)))) {
      const open = groups[groups.length - 1];
      if (open) open.risky = true;
    } else if (char === ')') {
      const group = groups.pop();
      if (!group?.risky) continue;
      const body = source.slice(group.start, i).replace(/^\?(?::|<?[=!]|<[\w]+>)/, '');
      if (/^(?:[*+]|\{\d+,)/.test(source.slice(i + 1)) && !startsWithOwnSeparator(body)) return true;
      const outer = groups[groups.length - 1];
      if (outer) outer.risky = true;
    }
  }
  return false;
}

// "-[a-z0-9]+": a plain first character that nothing later in the body can match.
function startsWithOwnSeparator(body: string): boolean {
  const escaped = /^\\[^\w]/.test(body);
  const first = escaped ? body[1] : body[0];
  if (first === undefined || (!escaped && /[\w\\.[(|^$?*+{]/.test(first))) return false;
  return !canMatchCharacter(body.slice(escaped ? 2 : 1), first);
}

// Whether any piece of a pattern (a class, an escape, ".", a literal, a choice) could match char.
function canMatchCharacter(pattern: string, char: string): boolean {
  for (let i = 0; i < pattern.length; i += 1) {
    const piece = pattern[i];
    let token: string | null = null;
    if (piece === '.' || piece === '|') return true;
    if (piece === '\\') {
      token = pattern.slice(i, i + 2);
      i += 1;
    } else if (piece === '[') {
      let end = i + 1;
      while (end < pattern.length && pattern[end] !== ']') end += pattern[end] === '\\' ? 2 : 1;
      token = pattern.slice(i, end + 1);
      i = end;
    } else if (piece === char) {
      return true;
    }
    if (token !== null && matchesAlone(token, char)) return true;
  }
  return false;
}

function matchesAlone(token: string, char: string): boolean {
  try {
    return new RegExp(`^${token}$`, 'u').test(char);
  } catch {
    return true; // unreadable: assume the worst
  }
}

// ---------------------------------------------------------------------------
// Control choice

export type EnumOption = { label: string; value: unknown };

export type JsonShape = 'list' | 'object';

export type Control =
  /** Drop-down; `selected` is the index into `options`, or null when "—" is selected. */
  | { kind: 'enum'; options: EnumOption[]; allowNone: boolean; noneDisabled: boolean; selected: number | null }
  | { kind: 'switch'; checked: boolean }
  /** `integer` gives a step of 1; otherwise any step. */
  | { kind: 'number'; integer: boolean }
  | { kind: 'variants' }
  | { kind: 'tag-objects' }
  | { kind: 'image-list' }
  /** A single image, followed by its own "Optimize" row. */
  | { kind: 'image' }
  /** One picture path as text (Astro's image()); `astroImage`: an empty value goes beside the entry. */
  | { kind: 'image-path'; astroImage: boolean }
  | { kind: 'tags' }
  /**
   * Nested panel, one row per name. With `properties` the rows are declared fields (use
   * `schemaControl` with this field as parent); without, they are the value's keys (use `valueControl`).
   */
  | { kind: 'object'; names: string[]; properties: Record<string, FieldSchema> | null }
  | { kind: 'empty-object' }
  /** `shape` picks "[]" or "{}" as the text when the value is absent. */
  | { kind: 'json'; rows: 4 | 6 | 8; shape: JsonShape }
  | { kind: 'date' }
  | { kind: 'date-time' }
  | { kind: 'textarea'; rows: 4 }
  /** `nullPlaceholder`: the value is null and the input shows "null" as its placeholder. */
  | { kind: 'text'; withSuggestions: boolean; nullPlaceholder: boolean };

/** Controls laid out below their label at full width rather than beside it. */
export function isStacked(control: Control): boolean {
  switch (control.kind) {
    case 'variants':
    case 'tag-objects':
    case 'image-list':
    case 'tags':
    case 'object':
    case 'empty-object':
    case 'json':
      return true;
    default:
      return false;
  }
}

/** The control of a field the schema declares. */
export function schemaControl(name: string, field: FieldSchema, value: unknown, required: boolean): Control {
  const def: FieldSchema = isObject(field) ? field : {};
  const type = fieldType(def);

  if (hasEnum(def)) {
    const options = (def.enum ?? []).map((option) => ({ label: enumLabel(option), value: option }));
    const index = options.findIndex((option) => deepEqual(option.value, value));
    return {
      kind: 'enum',
      options,
      allowNone: !required || index < 0,
      noneDisabled: required,
      selected: index < 0 ? null : index,
    };
  }
  if (type === 'boolean') return { kind: 'switch', checked: Boolean(value) };
  if (type === 'number' || type === 'integer') return { kind: 'number', integer: type === 'integer' };
  if (type === 'array') return arrayControl(def.items, value);
  if (type === 'object' && isObject(def.properties)) {
    const properties = def.properties as Record<string, FieldSchema>;
    if (isImageSchema(properties)) return { kind: 'image' };
    return { kind: 'object', names: Object.keys(properties), properties };
  }
  if (def.format === 'date') return def.acceptsDateTime === true && hasTimeOfDay(value) ? { kind: 'date-time' } : { kind: 'date' };
  if (def.format === 'date-time') return { kind: 'date-time' };
  if (type === 'object' || isObject(value)) return { kind: 'json', rows: 6, shape: 'object' };
  // A field whose schema says nothing readable keeps a list editable as a list.
  if (type === undefined && Array.isArray(value)) return jsonList(4);
  if (
    type === 'string' &&
    (def.format === 'textarea' || isLongTextName(name) || (typeof value === 'string' && value.includes('\n')))
  ) {
    return { kind: 'textarea', rows: 4 };
  }
  return { kind: 'text', withSuggestions: true, nullPlaceholder: false };
}

function arrayControl(items: FieldSchema | undefined, value: unknown): Control {
  const itemProperties = isObject(items) && isObject(items.properties) ? items.properties : null;
  // The three object-list editors only edit their own shape; anything else is kept editable as JSON.
  if (itemProperties !== null) {
    if (isStringProperty(itemProperties, 'id') && isStringProperty(itemProperties, 'label')) {
      return isRequiredEmpty(value) || isVariantList(value) ? { kind: 'variants' } : jsonList(8);
    }
    if (hasExactlyStringProperties(itemProperties, 'label', 'slug')) {
      return isRequiredEmpty(value) || isListOfExact(value, 'label', 'slug') ? { kind: 'tag-objects' } : jsonList(6);
    }
    if (hasExactlyStringProperties(itemProperties, 'url', 'alt')) {
      return isRequiredEmpty(value) || isListOfExact(value, 'url', 'alt') ? { kind: 'image-list' } : jsonList(8);
    }
  }
  if (isObject(items) ? fieldType(items) === 'string' : isStringList(value)) return { kind: 'tags' };
  return jsonList(4);
}

/** The control of a key the schema does not declare, from its current value. */
export function valueControl(name: string, value: unknown): Control {
  if (value === null) return { kind: 'text', withSuggestions: false, nullPlaceholder: true };
  if (typeof value === 'boolean') return { kind: 'switch', checked: value };
  if (typeof value === 'number') return { kind: 'number', integer: false };
  if (typeof value === 'string') {
    return isLongTextName(name) || value.includes('\n')
      ? { kind: 'textarea', rows: 4 }
      : { kind: 'text', withSuggestions: false, nullPlaceholder: false };
  }
  if (Array.isArray(value)) {
    if (value.length === 0 && ['variant', 'variants'].includes(name.toLowerCase())) return { kind: 'variants' };
    if (value.length > 0 && isVariantList(value)) return { kind: 'variants' };
    if (value.length > 0 && isListOfExact(value, 'label', 'slug')) return { kind: 'tag-objects' };
    if (value.length > 0 && isListOfExact(value, 'url', 'alt')) return { kind: 'image-list' };
    if (isStringList(value)) return { kind: 'tags' };
    return jsonList(4);
  }
  if (isObject(value)) {
    const keys = Object.keys(value);
    // An empty mapping is not an image: it shows as "Empty object".
    if (keys.length > 0 && keys.every((key) => isImageMember(value, key))) return { kind: 'image' };
    if (keys.length === 0) return { kind: 'empty-object' };
    return { kind: 'object', names: keys, properties: null };
  }
  return { kind: 'json', rows: 4, shape: 'object' };
}

// "2024-05-01T10:00" and longer: a date input would drop the time.
function hasTimeOfDay(value: unknown): boolean {
  return (typeof value === 'string' && /T\d\d:\d\d/.test(value)) || value instanceof Date;
}

function hasEnum(field: FieldSchema): boolean {
  return Array.isArray(field.enum) && field.enum.length > 0;
}

function jsonList(rows: 4 | 6 | 8): Control {
  return { kind: 'json', rows, shape: 'list' };
}

function enumLabel(option: unknown): string {
  if (typeof option === 'string') return option;
  if (option === null || typeof option !== 'object') return String(option);
  return JSON.stringify(option);
}

function isStringProperty(properties: Record<string, unknown>, key: string): boolean {
  const property = properties[key];
  return Object.hasOwn(properties, key) && isObject(property) && fieldType(property as FieldSchema) === 'string';
}

function hasExactlyStringProperties(properties: Record<string, unknown>, a: string, b: string): boolean {
  return Object.keys(properties).length === 2 && isStringProperty(properties, a) && isStringProperty(properties, b);
}

function isImageSchema(properties: Record<string, FieldSchema>): boolean {
  return hasExactlyStringProperties(properties, 'url', 'alt');
}

function isImageMember(value: Record<string, unknown>, key: string): boolean {
  return (key === 'url' || key === 'alt') && (value[key] === undefined || typeof value[key] === 'string');
}

function isStringList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((item) => typeof item === 'string');
}

function isVariantList(value: unknown): boolean {
  return (
    Array.isArray(value) &&
    value.every((item) => isObject(item) && typeof item['id'] === 'string' && typeof item['label'] === 'string')
  );
}

function isListOfExact(value: unknown, a: string, b: string): boolean {
  return (
    Array.isArray(value) &&
    value.every(
      (item) =>
        isObject(item) &&
        Object.keys(item).length === 2 &&
        typeof item[a] === 'string' &&
        typeof item[b] === 'string',
    )
  );
}

// ---------------------------------------------------------------------------
// Text and number inputs

/** What a one-line text input shows for a value. */
export function textInputText(value: unknown): string {
  if (value === undefined || value === null) return '';
  return typeof value === 'string' ? value : String(value);
}

const DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?$/i;

function parseDecimal(text: string): number | undefined {
  const trimmed = text.trim();
  if (!DECIMAL.test(trimmed)) return undefined;
  const number = Number(trimmed);
  return Number.isFinite(number) ? number : undefined;
}

/** The number to store while typing; undefined keeps the text on screen and stores nothing. */
export function numberFromTyping(text: string): number | undefined {
  return parseDecimal(text);
}

/** On leaving a number input: unreadable text clears a field that had a value to null (never 0). */
export function numberOnLeave(text: string, hadValue: boolean): { store: null } | null {
  return hadValue && parseDecimal(text) === undefined ? { store: null } : null;
}

/** What a number input shows; a string that holds a number shows as that number. */
export function numberInputText(value: unknown): string {
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '';
  if (typeof value === 'string') {
    const number = parseDecimal(value);
    return number === undefined ? '' : String(number);
  }
  return '';
}

// ---------------------------------------------------------------------------
// Dates

/** A date input shows the first 10 characters of the value's text. */
export function dateInputText(value: unknown): string {
  if (typeof value === 'string') return value.slice(0, 10);
  if (typeof value === 'number' || typeof value === 'boolean') return String(value).slice(0, 10);
  return '';
}

/** What a chosen date stores; undefined removes the key. */
export function dateStored(inputText: string): string | undefined {
  return inputText.trim() === '' ? undefined : inputText;
}

const ZONE_SUFFIX = /(?:Z|[+-]\d{2}:?\d{2})$/;
const HAS_SECONDS = /T\d{2}:\d{2}:\d{2}/;

function hasZone(value: unknown): boolean {
  return typeof value === 'string' && value !== '' && ZONE_SUFFIX.test(value);
}

function hasSeconds(value: unknown): boolean {
  return typeof value === 'string' && HAS_SECONDS.test(value);
}

// A day without a time is that day's local midnight; Date would read it as UTC midnight.
function readDateTime(value: string): Date | null {
  let date: Date;
  if (!value.includes('T')) {
    const day = /^(\d{4})-(\d{2})-(\d{2})/.exec(value);
    date = day ? new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3])) : new Date(value);
  } else {
    // "+0530" is not a form Date reads everywhere; "+05:30" is.
    date = new Date(value.replace(/([+-]\d{2})(\d{2})$/, '$1:$2'));
  }
  return Number.isNaN(date.getTime()) ? null : date;
}

function pad(number: number, width = 2): string {
  return String(number).padStart(width, '0');
}

/** A date as the local `YYYY-MM-DDTHH:MM[:SS]` text of a date-and-time input. */
export function localDateTimeText(date: Date, withSeconds: boolean): string {
  const text =
    `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}` +
    `T${pad(date.getHours())}:${pad(date.getMinutes())}`;
  return withSeconds ? `${text}:${pad(date.getSeconds())}` : text;
}

/** The text of a local date-and-time input; `withSeconds` also asks for a one-second step. */
export function dateTimeInput(value: unknown): { text: string; withSeconds: boolean } {
  if (typeof value !== 'string' || value === '') return { text: '', withSeconds: false };
  const withSeconds = hasSeconds(value);
  const date = readDateTime(value);
  return { text: date === null ? '' : localDateTimeText(date, withSeconds), withSeconds };
}

/**
 * What a date-and-time input stores, given the value it replaces; undefined removes the key.
 * A value that carried a zone stays in UTC; one that did not keeps the writer's local text.
 */
export function dateTimeStored(inputText: string, previous: unknown): string | undefined {
  if (inputText.trim() === '') return undefined;
  if (hasZone(previous)) {
    const date = new Date(inputText);
    return Number.isNaN(date.getTime()) ? inputText : `${date.toISOString().slice(0, 19)}Z`;
  }
  if (hasSeconds(previous) && /T\d{2}:\d{2}$/.test(inputText)) return `${inputText}:00`;
  return inputText;
}

// ---------------------------------------------------------------------------
// JSON text areas

/** The starting text of a JSON area; an absent value shows "[]" or "{}" by the field's shape. */
export function jsonAreaText(value: unknown, shape: JsonShape): string {
  if (value === undefined) return shape === 'list' ? '[]' : '{}';
  return JSON.stringify(value, null, 2) ?? '';
}

/** Typed JSON; text that does not parse is dropped by the caller without a message. */
export function parseJsonArea(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) as unknown };
  } catch {
    return { ok: false };
  }
}

/**
 * The area is rebuilt (dropping unsaved typing) only when this changes, so a value edited
 * elsewhere shows up without every stored keystroke resetting the cursor.
 */
export function jsonAreaKey(value: unknown, declared: boolean): string {
  return (JSON.stringify(value) ?? '').slice(0, declared ? 80 : 120);
}

// ---------------------------------------------------------------------------
// Tag lists

const MAX_TAG_SUGGESTIONS = 24;

function sameText(a: string, b: string): boolean {
  return a.toLowerCase() === b.toLowerCase();
}

/** The list with the trimmed text appended; the same list when blank or present ignoring case. */
export function addTag(list: string[], text: string): string[] {
  const tag = text.trim();
  if (tag === '' || list.some((item) => typeof item === 'string' && sameText(item, tag))) return list;
  return [...list, tag];
}

/** The suggestions offered below a tag input. */
export function tagSuggestions(all: string[], chosen: string[], typed: string): string[] {
  const needle = typed.trim().toLowerCase();
  return all
    .filter((item) => !chosen.some((tag) => typeof tag === 'string' && sameText(tag, item)))
    .filter((item) => item.toLowerCase().includes(needle))
    .slice(0, MAX_TAG_SUGGESTIONS);
}

/** The value Enter adds, given the typed text and the suggestion list's state. */
export function tagForEnter(text: string, shown: string[], highlighted: number, open: boolean): string {
  if (!open || shown.length === 0) return text;
  const current = shown[highlighted] ?? shown[0] ?? text;
  const typed = text.trim();
  if (typed === '') return current;
  return shown.find((item) => sameText(item, typed)) ?? current;
}

/** ArrowDown (+1) and ArrowUp (-1) through `count` suggestions, wrapping around. */
export function moveHighlight(current: number, step: 1 | -1, count: number): number {
  if (count <= 0) return 0;
  return (((current + step) % count) + count) % count;
}

export type TagObject = { label: string; slug: string };

/** Appends a tag object with a unique slug; the same list when the label is blank or present. */
export function addTagObject(list: TagObject[], label: string): TagObject[] {
  const text = label.trim();
  if (text === '' || list.some((item) => typeof item.label === 'string' && sameText(item.label, text))) return list;
  const slug = uniqueSlug(
    slugify(text),
    list.map((item) => item.slug),
  );
  return [...list, { label: text, slug }];
}

// ---------------------------------------------------------------------------
// Variants

const DEFAULT_VARIANT_SHAPE = { price: '', checkout: { title: '', link: '' }, tagline: '', description: '' };

/**
 * Appends a variant shaped like the first one with its values emptied, with a unique id.
 * Labels may repeat. The same list when the text is blank.
 */
export function addVariant(list: unknown[], label: string): unknown[] {
  const text = label.trim();
  if (text === '') return list;
  const ids = list.map((item) => (isObject(item) ? item['id'] : undefined));
  const id = uniqueSlug(slugify(text), ids);
  const first = list[0];
  const shape: Record<string, unknown> = {};
  if (list.length === 0) Object.assign(shape, structuredClone(DEFAULT_VARIANT_SHAPE));
  else if (isObject(first)) {
    for (const [key, value] of Object.entries(first)) {
      if (key !== 'id' && key !== 'label') setOwn(shape, key, emptied(value));
    }
  }
  shape['id'] = id;
  shape['label'] = text;
  return [...list, shape];
}

function emptied(value: unknown): unknown {
  if (typeof value === 'string') return '';
  if (typeof value === 'boolean') return false;
  if (typeof value === 'number') return 0;
  if (Array.isArray(value)) return [];
  if (isObject(value)) {
    const result: Record<string, unknown> = {};
    for (const [key, item] of Object.entries(value)) setOwn(result, key, emptied(item));
    return result;
  }
  return null;
}

function uniqueSlug(base: string, taken: unknown[]): string {
  if (!taken.includes(base)) return base;
  let n = 2;
  while (taken.includes(`${base}-${n}`)) n += 1;
  return `${base}-${n}`;
}

// ---------------------------------------------------------------------------
// Adding and removing fields

export type NewFieldKind = 'Text' | 'Multiline' | 'Number' | 'Boolean';

const NEW_FIELD_VALUES: Record<NewFieldKind, unknown> = { Text: '', Multiline: '', Number: 0, Boolean: false };

/** The data with the new key appended; null when the name is blank or already taken. */
export function addField(data: FrontmatterData, name: string, kind: NewFieldKind): FrontmatterData | null {
  const key = name.trim();
  if (key === '' || Object.hasOwn(data, key)) return null;
  return setAtPath(data, [key], NEW_FIELD_VALUES[kind]);
}

/** Whether top-level keys outside the schema may be removed. */
export function canRemoveTopLevel(schema: CollectionSchema | null): boolean {
  return schema === null || schema.additionalProperties !== false;
}

/** Whether the "Add field" button shows. */
export function canAddField(schema: CollectionSchema | null): boolean {
  return canRemoveTopLevel(schema);
}

// ---------------------------------------------------------------------------
// Field suggestions

export type Suggestions = {
  /** Field name to its sorted, distinct values seen across the collection. */
  byName: Map<string, string[]>;
  /** The union of the tags, tag, labels and categories values, sorted. */
  tags: string[];
};

// Names whose lists and label objects are read as well as their plain strings.
const LIST_NAMES = new Set(['tags', 'tag', 'labels', 'categories', 'author', 'category', 'series']);
const TAG_NAMES = ['tags', 'tag', 'labels', 'categories'];

/** Gathers each field's values across the entries of a collection. */
export function collectSuggestions(entries: FrontmatterData[], schema: CollectionSchema | null): Suggestions {
  const schemaNames = Object.entries(schemaProperties(schema) ?? {})
    .filter(([, field]) => isObject(field) && fieldType(field) === 'string' && !hasEnum(field))
    .map(([name]) => name);
  const sets = new Map<string, Set<string>>();
  const add = (name: string, text: unknown): void => {
    if (typeof text !== 'string' || text.trim() === '') return;
    const set = sets.get(name) ?? new Set<string>();
    set.add(text.trim());
    sets.set(name, set);
  };

  for (const entry of entries) {
    const names = new Set([...LIST_NAMES, ...schemaNames, ...Object.keys(entry)]);
    for (const name of names) {
      if (!Object.hasOwn(entry, name)) continue;
      const value = entry[name];
      if (typeof value === 'string') add(name, value);
      else if (LIST_NAMES.has(name) && Array.isArray(value)) {
        for (const item of value) add(name, isObject(item) ? item['label'] : item);
      }
    }
  }

  const collator = new Intl.Collator();
  const byName = new Map<string, string[]>();
  for (const [name, set] of sets) byName.set(name, [...set].sort(collator.compare));
  const tags = new Set(TAG_NAMES.flatMap((name) => byName.get(name) ?? []));
  return { byName, tags: [...tags].sort(collator.compare) };
}

/** A field's completion list; tag-like fields borrow another tag-like field's list when theirs is empty. */
export function suggestionsFor(name: string, suggestions: Suggestions): string[] {
  const own = suggestions.byName.get(name) ?? [];
  if (own.length > 0 || !TAG_NAMES.includes(name)) return own;
  for (const other of TAG_NAMES) {
    const list = suggestions.byName.get(other);
    if (list && list.length > 0) return list;
  }
  return [];
}

// ---------------------------------------------------------------------------

function schemaProperties(schema: CollectionSchema | null): Record<string, FieldSchema> | null {
  return schema !== null && isObject(schema.properties) ? schema.properties : null;
}

// A name like "__proto__" is a key like any other, not the prototype.
function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
