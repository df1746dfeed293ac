// A project's collection schemas: Astro's own per collection, unless the project's
// .tessaline/frontmatter.schema.json describes that collection, which then wins whole.
import { parseSchemaText, type CollectionSchema, type SchemaMap } from './schema';

/** One file of .astro/collections as the core hands it over. */
export type AstroSchemaText = { collection: string; text: string };
/** A file the core could not read, and why. */
export type SkippedSchemaFile = { file: string; message: string };
/** What read_astro_schemas answers. */
export type AstroSchemaFiles = { schemas: AstroSchemaText[]; skipped: SkippedSchemaFile[] };

export type SchemaSource = 'astro' | 'tessaline';

export type ProjectSchemas = {
  schema: SchemaMap | null;
  sources: Record<string, SchemaSource>;
  /** Astro schema files that were skipped or are no object schema, with the reason. */
  problems: SkippedSchemaFile[];
};

// Where "Refresh from Astro" stands, for the schema's source line.
export type AstroRefresh = {
  refreshing: boolean;
  installing: boolean;
  needsInstall: boolean;
  /** The last failed sync's message, Astro's output included. */
  error: string | null;
};

export const NO_SCHEMAS: ProjectSchemas = { schema: null, sources: {}, problems: [] };

export const TESSALINE_SCHEMA_FILE = '.tessaline/frontmatter.schema.json';

export function astroSchemaFile(collection: string): string {
  return `.astro/collections/${collection}.schema.json`;
}

// Turns one of Astro's schema files into the form's schema (astroCollectionSchema): passed in,
// as its code is loaded only for a site that has such files.
export type AstroSchemaConverter = (text: string) => CollectionSchema | null;

export function projectSchemas(
  tessalineText: string | null | undefined,
  astro: AstroSchemaFiles | null,
  convert: AstroSchemaConverter,
): ProjectSchemas {
  const schema: SchemaMap = {};
  const sources: Record<string, SchemaSource> = {};
  const problems: SkippedSchemaFile[] = [...(astro?.skipped ?? [])];
  for (const { collection, text } of astro?.schemas ?? []) {
    const converted = convert(text);
    if (converted === null) {
      problems.push({ file: astroSchemaFile(collection), message: 'This is not a JSON Schema of an object.' });
      continue;
    }
    setOwn(schema, collection, converted);
    setOwn(sources, collection, 'astro');
  }
  for (const [collection, own] of Object.entries(parseSchemaText(tessalineText) ?? {})) {
    setOwn(schema, collection, own);
    setOwn(sources, collection, 'tessaline');
  }
  return { schema: Object.keys(schema).length > 0 ? schema : null, sources, problems };
}

/** The line under the form's heading that says where its fields come from. */
export function schemaSourceText(source: SchemaSource | null, collection: string | null): string {
  if (source === 'astro' && collection !== null) return `Schema from Astro (${astroSchemaFile(collection)})`;
  if (source === 'tessaline') return `Schema from ${TESSALINE_SCHEMA_FILE}`;
  return 'No schema for this collection: fields follow the entry.';
}

/** One toast's text for the Astro schema files that could not be used. */
export function schemaProblemsText(problems: SkippedSchemaFile[]): string | null {
  if (problems.length === 0) return null;
  const [first] = problems as [SkippedSchemaFile];
  const more = problems.length > 1 ? ` (and ${problems.length - 1} more)` : '';
  return `Skipped ${printable(first.file)}: ${first.message}${more}`;
}

// A file name from a stranger's project may hold line breaks and the like.
function printable(text: string): string {
  return JSON.stringify(text).slice(1, -1);
}

function setOwn<T>(target: Record<string, T>, key: string, value: T): void {
  Object.defineProperty(target, key, { value, writable: true, enumerable: true, configurable: true });
}
