// Per-collection field schemas, the defaults of a new entry and the entry status
// shown in the sidebar.
import type { FrontmatterData } from './frontmatter';

export type FieldSchema = {
  type?: string | string[];
  enum?: unknown[];
  description?: string;
  format?: string;
  properties?: Record<string, FieldSchema>;
  required?: string[];
  additionalProperties?: boolean;
  items?: FieldSchema;
  /** The value a new entry gets. */
  default?: unknown;
  /** Checks shown under the field (counted in characters, as JSON Schema does). */
  maxLength?: number;
  minLength?: number;
  pattern?: string;
  /** A "date" field whose value may also carry a time (Astro's dates). */
  acceptsDateTime?: boolean;
};

export type CollectionSchema = {
  type?: string | string[];
  properties?: Record<string, FieldSchema>;
  required?: string[];
  additionalProperties?: boolean;
  /**
   * "astro": read from the site's own schema, whose optional fields without a default are left
   * out of a new entry (an empty value there could fail the site's build).
   */
  origin?: 'astro';
};

export type SchemaMap = Record<string, CollectionSchema>;

export type EntryStatus = { isDraft: boolean; missingFields: string[] };

// A schema file that is not one JSON object counts as no schema at all.
export function parseSchemaText(text: string | null | undefined): SchemaMap | null {
  if (text === null || text === undefined || text.trim() === '') return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(parsed)) return null;
  const schema: SchemaMap = {};
  for (const [name, value] of Object.entries(parsed)) {
    if (isObject(value)) setOwn(schema, name, value as CollectionSchema);
  }
  return schema;
}

// "posts/hello.md" belongs to "posts"; a file at the top has no collection.
export function collectionOf(path: string): string | null {
  // Asked for every entry of a big site at each scan: no split, no array.
  const slash = path.indexOf('/');
  return slash <= 0 ? null : path.slice(0, slash);
}

export function schemaForPath(schema: SchemaMap | null, path: string): CollectionSchema | null {
  const collection = collectionOf(path);
  if (schema === null || collection === null || !Object.hasOwn(schema, collection)) return null;
  return schema[collection] ?? null;
}

export function fieldType(field: FieldSchema): string | undefined {
  return Array.isArray(field.type) ? field.type[0] : field.type;
}

export function todayUtc(now: Date): string {
  return now.toISOString().slice(0, 10);
}

export function defaultValues(collection: CollectionSchema | null, today: string): FrontmatterData {
  const rules: DefaultRules = { today, onlyRequired: collection?.origin === 'astro' };
  return { title: '', ...propertyDefaults(collection ?? undefined, rules) };
}

// onlyRequired: an optional field without its own default is left out.
type DefaultRules = { today: string; onlyRequired: boolean };

function propertyDefaults(parent: { properties?: unknown; required?: unknown } | undefined, rules: DefaultRules): FrontmatterData {
  const values: FrontmatterData = {};
  const properties = parent?.properties;
  if (!isObject(properties)) return values;
  const required = Array.isArray(parent?.required) ? parent.required : [];
  for (const [name, field] of Object.entries(properties)) {
    if (!isObject(field)) {
      setOwn<unknown>(values, name, '');
      continue;
    }
    if (rules.onlyRequired && !Object.hasOwn(field, 'default') && !required.includes(name)) continue;
    setOwn(values, name, defaultValue(name, field as FieldSchema, rules));
  }
  return values;
}

function defaultValue(name: string, field: FieldSchema, rules: DefaultRules): unknown {
  if (Object.hasOwn(field, 'default') && field.default !== undefined) return structuredClone(field.default);
  const today = rules.today;
  if (Array.isArray(field.enum) && field.enum.length > 0) return field.enum[0];
  switch (fieldType(field)) {
    case 'string':
      return field.format === 'date' || field.format === 'date-time' || name.toLowerCase().includes('date')
        ? today
        : '';
    case 'number':
    case 'integer':
      return 0;
    case 'boolean':
      return false;
    case 'array':
      return [];
    case 'object':
      return propertyDefaults(field, rules);
    default:
      return '';
  }
}

export function isEmptyValue(value: unknown): boolean {
  if (value === undefined || value === null) return true;
  if (typeof value === 'string') return value.trim() === '';
  if (typeof value === 'number') return !Number.isFinite(value);
  return false;
}

export function entryStatus(data: FrontmatterData, collection: CollectionSchema | null): EntryStatus {
  const draft = data['draft'];
  const isDraft = draft === true || (typeof draft === 'string' && draft.toLowerCase() === 'true');
  const missingFields: string[] = [];
  const required = collection?.required;
  if (Array.isArray(required)) {
    for (const name of required) {
      if (typeof name !== 'string' || missingFields.includes(name)) continue;
      if (isEmptyValue(Object.hasOwn(data, name) ? data[name] : undefined)) missingFields.push(name);
    }
  }
  return { isDraft, missingFields };
}

// A name like "__proto__" is a key like any other, not the prototype.
function setOwn<T>(target: Record<string, T>, key: string, value: T): void {
  Object.defineProperty(target, key, { value, writable: true, enumerable: true, configurable: true });
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
