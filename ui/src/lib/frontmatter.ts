// Frontmatter text <-> data. Writing back edits the writer's own YAML tree so that
// untouched keys keep their quoting, comments and blank lines.
import {
  Document,
  isAlias,
  isMap,
  isNode,
  isScalar,
  isSeq,
  parseDocument,
  visit,
  Scalar,
  type Node,
  type Pair,
  type ToStringOptions,
  YAMLMap,
  YAMLSeq,
} from 'yaml';
import { deepEqual, isPlainObject } from './values';

export { deepEqual };

export type FrontmatterData = Record<string, unknown>;

export type ParseResult = { ok: true; data: FrontmatterData } | { ok: false; error: string };

export const ROOT_NOT_MAPPING = 'Frontmatter must be a YAML mapping (object) at the root, not a list or scalar.';

export const SELF_REFERENCE = 'Frontmatter contains an alias that refers to its own anchor.';

// Core schema only, so `date: 2024-05-01` stays a string; explicit tags such as
// `!!timestamp` are not resolved either. Parsing and printing share it so that a
// printed string always reads back as the same string.
const PARSE_OPTIONS = { schema: 'core', merge: true, resolveKnownTags: false } as const;

const PRINT_OPTIONS: ToStringOptions = {
  lineWidth: 0,
  indent: 2,
  indentSeq: false,
  flowCollectionPadding: false,
};

// The same object twice in the data is written out twice, not as an anchor and alias.
const CREATE_OPTIONS = { aliasDuplicateObjects: false } as const;

export function parseFrontmatter(text: string): ParseResult {
  if (text.trim() === '') return { ok: true, data: {} };
  try {
    const doc = parseDocument(text, PARSE_OPTIONS);
    const first = doc.errors[0];
    if (first) return { ok: false, error: first.message };
    const value: unknown = doc.toJS();
    if (value === null || value === undefined) return { ok: true, data: {} };
    if (!isPlainObject(value)) return { ok: false, error: ROOT_NOT_MAPPING };
    // `a: &x [*x]` is valid YAML but endless data; the form and printer would never finish.
    if (refersToItself(value, new Set())) return { ok: false, error: SELF_REFERENCE };
    return { ok: true, data: value };
  } catch (error) {
    // toJS throws on alias bombs and on merges of things that are not mappings.
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}


export function printYamlPlain(data: FrontmatterData): string {
  if (Object.keys(data).every((key) => data[key] === undefined)) return '';
  return tidy(printPlainRaw(data));
}

export function serializeFrontmatter(data: FrontmatterData, referenceText: string): string {
  if (referenceText.trim() === '') return printYamlPlain(data);
  const edited = editReference(data, referenceText);
  return edited ?? printYamlPlain(data);
}

// The reference document with the data written into it, or null when the plain
// printer has to take over.
function editReference(data: FrontmatterData, referenceText: string): string | null {
  let doc: Document;
  let treeValues: Record<string, unknown>;
  try {
    doc = parseDocument(referenceText, PARSE_OPTIONS);
    if (doc.errors.length > 0) return null;
    const tree: unknown = doc.toJS();
    treeValues = isPlainObject(tree) ? tree : {};
  } catch {
    return null;
  }

  // Read before editing: replaced lists no longer know where they stood.
  const indentSeq = sequencesIndented(doc, referenceText);
  const root = doc.contents;
  let map: YAMLMap;
  if (isMap(root)) {
    map = root;
  } else if (root === null || (isScalar(root) && root.value === null)) {
    map = new YAMLMap(doc.schema);
    if (root?.commentBefore) map.commentBefore = root.commentBefore;
    if (root?.comment) map.comment = root.comment;
    doc.contents = map;
  } else {
    return null;
  }

  const wanted = Object.keys(data).filter((key) => data[key] !== undefined);
  const wantedSet = new Set(wanted);
  const own = new Map<string, Pair>();
  for (const pair of map.items) if (!isMergePair(pair)) own.set(pairKey(pair), pair);

  // Keys that only come in through `<<` cannot be dropped one by one: when the data
  // lost one of them the merge goes, and the keys still wanted are written out.
  const mergedOnly = new Set(Object.keys(treeValues).filter((key) => !own.has(key)));
  let keepMerges = true;
  for (const key of mergedOnly) if (!wantedSet.has(key)) keepMerges = false;

  map.items = map.items.filter((pair) =>
    isMergePair(pair) ? keepMerges : wantedSet.has(pairKey(pair)),
  );

  for (const key of wanted) {
    const value = data[key];
    const pair = own.get(key);
    if (pair) {
      if (!deepEqual(value, treeValues[key])) pair.value = replacementNode(doc, pair.value, value);
    } else if (!(keepMerges && mergedOnly.has(key) && deepEqual(value, treeValues[key]))) {
      map.items.push(doc.createPair(key, value, CREATE_OPTIONS));
    }
  }

  if (map.items.length === 0) return commentsOnly(doc, map);

  let printed: string;
  try {
    printed = doc.toString({ ...PRINT_OPTIONS, indentSeq });
  } catch {
    return null;
  }
  // Anchors replaced under their aliases, or merges that now shadow a value, would
  // read back as other data: then the plain text is the safe answer.
  const back = parseFrontmatter(printed);
  const expected = parseFrontmatter(printPlainRaw(data));
  if (!back.ok || !expected.ok || !deepEqual(back.data, expected.data)) return null;
  return tidy(printed);
}

// A changed value written in the shape of the node it replaces: a flow list or mapping stays
// on its line, items and keys that kept their value keep their node (quoting, comments), an
// edited string keeps its quotes, and new items are quoted like the items beside them.
function replacementNode(doc: Document, old: unknown, value: unknown): Node {
  if (isNode(old) && !isAlias(old) && sameValue(doc, old, value)) return old;
  let node: Node;
  if (isSeq(old) && Array.isArray(value)) {
    node = restyledSeq(doc, old, value);
  } else if (isMap(old) && isPlainObject(value) && !old.items.some(isMergePair)) {
    node = restyledMap(doc, old, value);
  } else {
    node = doc.createNode(value, CREATE_OPTIONS);
    const quote = quoteOf(old);
    if (quote && isScalar(node) && typeof value === 'string') node.type = quote;
  }
  if (!isNode(old)) return node;
  if (old.commentBefore !== undefined) node.commentBefore = old.commentBefore;
  if (old.comment !== undefined) node.comment = old.comment;
  if (old.spaceBefore) node.spaceBefore = true;
  return node;
}

function restyledSeq(doc: Document, old: YAMLSeq, values: unknown[]): YAMLSeq {
  const seq = new YAMLSeq(doc.schema);
  if (old.flow) seq.flow = true;
  const items = old.items;
  const from = alignItems(items.map((item) => nodeValue(doc, item)), values);
  // New strings take the quotes of the list's strings, when they all agree.
  const quotes = new Set(items.filter((item) => isScalar(item) && typeof item.value === 'string').map(quoteOf));
  const [quote] = quotes.size === 1 ? [...quotes] : [null];
  seq.items = values.map((value, index) => {
    const source = from[index];
    if (source !== null && source !== undefined) return replacementNode(doc, items[source], value);
    const node = doc.createNode(value, CREATE_OPTIONS);
    if (quote && isScalar(node) && typeof value === 'string') node.type = quote;
    return node;
  });
  return seq;
}

function restyledMap(doc: Document, old: YAMLMap, value: Record<string, unknown>): YAMLMap {
  const map = new YAMLMap(doc.schema);
  if (old.flow) map.flow = true;
  const kept = new Set<string>();
  for (const pair of old.items) {
    const key = pairKey(pair);
    if (value[key] === undefined || kept.has(key)) continue;
    kept.add(key);
    pair.value = replacementNode(doc, pair.value, value[key]);
    map.items.push(pair);
  }
  for (const [key, item] of Object.entries(value)) {
    if (item !== undefined && !kept.has(key)) map.items.push(doc.createPair(key, item, CREATE_OPTIONS));
  }
  return map;
}

/**
 * For each item of `next`, the index in `old` whose node it takes over, or null for a new item.
 * Items equal in both keep their node (the longest common run); the rest pair up in order
 * within each gap, as edits of the item that stood there.
 */
export function alignItems(old: readonly unknown[], next: readonly unknown[]): Array<number | null> {
  const rows = old.length + 1;
  const cols = next.length + 1;
  // common[i][j]: the longest common run of old[i..] and next[j..].
  const common = Array.from({ length: rows }, () => new Array<number>(cols).fill(0));
  for (let i = old.length - 1; i >= 0; i--) {
    for (let j = next.length - 1; j >= 0; j--) {
      common[i]![j] = deepEqual(old[i], next[j])
        ? common[i + 1]![j + 1]! + 1
        : Math.max(common[i + 1]![j]!, common[i]![j + 1]!);
    }
  }
  const result: Array<number | null> = new Array<number | null>(next.length).fill(null);
  const gapOld: number[] = [];
  const gapNext: number[] = [];
  const closeGap = () => {
    gapNext.forEach((j, k) => {
      result[j] = gapOld[k] ?? null;
    });
    gapOld.length = 0;
    gapNext.length = 0;
  };
  let i = 0;
  let j = 0;
  while (i < old.length || j < next.length) {
    if (i < old.length && j < next.length && deepEqual(old[i], next[j]) && common[i]![j] === common[i + 1]![j + 1]! + 1) {
      closeGap();
      result[j] = i;
      i++;
      j++;
    } else if (j >= next.length || (i < old.length && common[i + 1]![j]! >= common[i]![j + 1]!)) {
      gapOld.push(i++);
    } else {
      gapNext.push(j++);
    }
  }
  closeGap();
  return result;
}

function nodeValue(doc: Document, node: unknown): unknown {
  if (!isNode(node)) return node ?? null;
  try {
    return node.toJS(doc);
  } catch {
    return undefined;
  }
}

function sameValue(doc: Document, node: Node, value: unknown): boolean {
  const current = nodeValue(doc, node);
  return current !== undefined && deepEqual(current, value);
}

function quoteOf(node: unknown): Scalar.Type | null {
  if (!isScalar(node)) return null;
  return node.type === Scalar.QUOTE_SINGLE || node.type === Scalar.QUOTE_DOUBLE ? node.type : null;
}

function isMergePair(pair: Pair): boolean {
  const key = pair.key;
  if (!isScalar(key)) return false;
  const value = key.value;
  if (typeof value === 'symbol') return value.description === '<<';
  return value === '<<' && (!key.type || key.type === Scalar.PLAIN);
}

// The key as the parsed data spells it (null keys read as "").
function pairKey(pair: Pair): string {
  const key = pair.key;
  if (isScalar(key)) return key.value === null || key.value === undefined ? '' : String(key.value);
  if (isNode(key) || isAlias(key)) return String(key);
  return String(key ?? '');
}

// Lists written under their key (`tags:\n  - a`) stay that way; the default is flush.
function sequencesIndented(doc: Document, text: string): boolean {
  let indented: boolean | null = null;
  visit(doc, {
    Pair(_, pair) {
      const key = pair.key;
      const value = pair.value;
      if (!isNode(key) || !isSeq(value) || value.flow || !key.range || !value.range) return undefined;
      indented = column(text, value.range[0]) > column(text, key.range[0]);
      return visit.BREAK;
    },
  });
  return indented ?? false;
}

function column(text: string, offset: number): number {
  return offset - (text.lastIndexOf('\n', offset - 1) + 1);
}

// Every key gone: keep the writer's comments rather than print `{}`.
function commentsOnly(doc: Document, map: YAMLMap): string {
  const blocks = [doc.commentBefore, map.commentBefore, map.comment, doc.comment];
  const lines: string[] = [];
  for (const block of blocks) {
    if (!block) continue;
    for (const line of block.split('\n')) lines.push(line === '' ? '' : `#${line}`);
  }
  return tidy(lines.join('\n'));
}

function printPlainRaw(data: FrontmatterData): string {
  return new Document(data, { ...PARSE_OPTIONS, ...CREATE_OPTIONS }).toString(PRINT_OPTIONS);
}

// Trailing blanks go, but not the ones inside a block scalar's text.
function tidy(text: string): string {
  const end = text.replace(/\s+$/u, '');
  const lines = end.replace(/[ \t]+$/gmu, '');
  if (lines === end) return lines;
  const a = parseFrontmatter(lines);
  const b = parseFrontmatter(end);
  return a.ok && b.ok && deepEqual(a.data, b.data) ? lines : end;
}

function refersToItself(value: unknown, open: Set<unknown>): boolean {
  if (typeof value !== 'object' || value === null) return false;
  if (open.has(value)) return true;
  open.add(value);
  const found = Object.values(value).some((item) => refersToItself(item, open));
  open.delete(value);
  return found;
}
