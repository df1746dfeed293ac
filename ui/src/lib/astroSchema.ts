// Astro's JSON Schema of a collection (.astro/collections/<name>.schema.json) as the form's
// schema. Astro 5 writes draft-07 wrapped in {"$ref": "#/definitions/<name>"}, newer Astro a
// flat 2020-12 schema; both come from the site's own code and may hold anything, so whatever
// this cannot read becomes a field without a type (edited as text or JSON), never a failure.
import type { CollectionSchema, FieldSchema } from './schema';

type Json = Record<string, unknown>;

// Deeper nesting, or longer $ref chains, than any real site's schema: the rest is untyped.
const MAX_DEPTH = 32;

/** The form's schema of one collection, or null when the text is no object schema. */
export function astroCollectionSchema(text: string): CollectionSchema | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(parsed)) return null;
  const reader = new Reader(parsed);
  const top = reader.resolve(parsed);
  if (top === null || !isObject(top.properties)) return null;
  return { ...reader.object(top, 0), origin: 'astro' };
}

class Reader {
  constructor(private readonly document: Json) {}

  // Follows $ref (a JSON pointer into this document) until a node without one.
  resolve(node: unknown): Json | null {
    let current = node;
    for (let hops = 0; isObject(current) && typeof current.$ref === 'string'; hops += 1) {
      if (hops >= MAX_DEPTH) return null;
      current = this.pointer(current.$ref);
    }
    return isObject(current) ? current : null;
  }

  object(node: Json, depth: number): CollectionSchema & FieldSchema {
    const properties: Record<string, FieldSchema> = {};
    if (isObject(node.properties)) {
      for (const [name, value] of Object.entries(node.properties)) {
        // Astro lets every entry name its editor schema; it is no field of the writer's.
        if (name === '$schema') continue;
        setOwn(properties, name, this.field(value, depth + 1));
      }
    }
    const schema: CollectionSchema & FieldSchema = { type: 'object', properties };
    if (Array.isArray(node.required)) {
      schema.required = node.required.filter(
        (name): name is string => typeof name === 'string' && Object.hasOwn(properties, name),
      );
    }
    if (node.additionalProperties === false) schema.additionalProperties = false;
    return schema;
  }

  field(raw: unknown, depth: number): FieldSchema {
    const node = depth > MAX_DEPTH ? null : this.resolve(raw);
    if (node === null) return {};
    const field = this.shape(node, depth);
    if (typeof node.description === 'string') field.description = node.description;
    if (Object.hasOwn(node, 'default') && node.default !== undefined) field.default = node.default;
    return field;
  }

  // What the node is, without its description and default.
  private shape(node: Json, depth: number): FieldSchema {
    if (depth > MAX_DEPTH) return {};
    if (Object.hasOwn(node, 'const')) return withType({ enum: [node.const] }, node.const);
    if (Array.isArray(node.enum) && node.enum.length > 0) return withType({ enum: [...node.enum] }, node.enum[0]);
    const branches = node.anyOf ?? node.oneOf ?? (Array.isArray(node.allOf) && node.allOf.length === 1 ? node.allOf : null);
    if (Array.isArray(branches)) return this.union(branches, depth);
    const type = singleType(node.type);
    switch (type) {
      case 'string':
        return stringField(node);
      case 'number':
      case 'integer':
      case 'boolean':
        return { type };
      case 'array': {
        const items = Array.isArray(node.items) ? undefined : node.items;
        return items === undefined ? { type } : { type, items: this.field(items, depth + 1) };
      }
      case 'object':
        return isObject(node.properties) ? this.object(node, depth) : { type };
      default:
        return {};
    }
  }

  // anyOf/oneOf: a date, a choice of constants, or one shape that may also be null.
  private union(raw: unknown[], depth: number): FieldSchema {
    const branches = raw.map((branch) => this.resolve(branch)).filter((branch): branch is Json => branch !== null);
    const kept = branches.filter((branch) => singleType(branch.type) !== 'null');
    const date = dateField(kept);
    if (date) return date;
    if (kept.length > 0 && kept.every((branch) => Object.hasOwn(branch, 'const'))) {
      const values = kept.map((branch) => branch.const);
      return withType({ enum: values }, values[0]);
    }
    if (kept.length === 1) return this.shape(kept[0] as Json, depth + 1);
    return {};
  }

  // "#/definitions/blog/properties/seo" and the like; "~1" is "/", "~0" is "~".
  private pointer(ref: string): unknown {
    if (!ref.startsWith('#')) return undefined;
    let target: unknown = this.document;
    const path = ref.slice(1);
    if (path === '') return target;
    if (!path.startsWith('/')) return undefined;
    for (const piece of path.slice(1).split('/')) {
      let key: string;
      try {
        key = decodeURIComponent(piece).replace(/~1/g, '/').replace(/~0/g, '~');
      } catch {
        return undefined;
      }
      if (!isObject(target) || !Object.hasOwn(target, key)) return undefined;
      target = target[key];
    }
    return target;
  }
}

const DATE_FORMATS = new Set(['date', 'date-time']);

// Astro writes a date as a date-time string, a date string or (Astro 5) a unix time. The form
// shows a date input, or a date-and-time input for a value that carries a time.
function dateField(branches: Json[]): FieldSchema | null {
  if (branches.length === 0) return null;
  const formats = new Set<string>();
  for (const branch of branches) {
    const type = singleType(branch.type);
    const format = typeof branch.format === 'string' ? branch.format : '';
    if (type === 'string' && DATE_FORMATS.has(format)) formats.add(format);
    else if (!(type === 'integer' && format === 'unix-time')) return null;
  }
  if (formats.size === 0) return null;
  if (!formats.has('date')) return { type: 'string', format: 'date-time' };
  return formats.has('date-time')
    ? { type: 'string', format: 'date', acceptsDateTime: true }
    : { type: 'string', format: 'date' };
}

function stringField(node: Json): FieldSchema {
  const field: FieldSchema = { type: 'string' };
  if (typeof node.format === 'string' && DATE_FORMATS.has(node.format)) field.format = node.format;
  if (isLength(node.maxLength)) field.maxLength = node.maxLength;
  if (isLength(node.minLength)) field.minLength = node.minLength;
  if (typeof node.pattern === 'string') field.pattern = node.pattern;
  return field;
}

// "type" may be a list; a nullable field counts as its other type.
function singleType(type: unknown): string | undefined {
  if (typeof type === 'string') return type;
  if (!Array.isArray(type)) return undefined;
  const kept = type.filter((name) => name !== 'null');
  return kept.length === 1 && typeof kept[0] === 'string' ? kept[0] : undefined;
}

function withType(field: FieldSchema, sample: unknown): FieldSchema {
  const type = typeof sample;
  if (type === 'string' || type === 'boolean') field.type = type;
  else if (type === 'number') field.type = 'number';
  return field;
}

function isLength(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0;
}

function setOwn<T>(target: Record<string, T>, key: string, value: T): void {
  Object.defineProperty(target, key, { value, writable: true, enumerable: true, configurable: true });
}

function isObject(value: unknown): value is Json {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
