// Pictures an entry names relative to its own file ("./cover.webp", "../../assets/x.jpg"), as
// Astro's image() reads them. Astro's JSON Schema writes image() as a plain string, so a field is
// taken for one by its name in a schema read from Astro, or by a value that already starts so.
import type { FrontmatterData } from './frontmatter';
import type { CollectionSchema, FieldSchema } from './schema';

/** "./" or "../" starts it: the path is relative to the entry's file. */
export function isEntryRelativePath(value: unknown): value is string {
  return typeof value === 'string' && (value.startsWith('./') || value.startsWith('../'));
}

// Names a site gives its image() fields: cover, heroImage, ogImage, thumbnail, avatar…
const IMAGE_NAME = /image|img|cover|thumb|hero|banner|logo|avatar|photo|poster/i;
// …but not the text and settings that go with one: coverAlt, heroCaption, imageWidth.
const IMAGE_COMPANION = /(?:alt|caption|credit|text|title|position|style|width|height|size|color)$/i;

const PICTURE_EXTENSION = /\.(?:png|jpe?g|gif|webp|svg|avif|tiff?|heic|heif|jxl|bmp|ico)$/i;

/** A value that names a picture relative to the entry. */
export function isEntryRelativeImage(value: unknown): boolean {
  return isEntryRelativePath(value) && PICTURE_EXTENSION.test(value.trim());
}

function isPlainString(field: FieldSchema): boolean {
  const type = Array.isArray(field.type) ? field.type[0] : field.type;
  return type === 'string' && field.enum === undefined && field.format === undefined;
}

/**
 * Whether a field holds one picture path (a string, not an object of url and alt): a plain
 * string named like an image in a schema read from Astro, or any field whose value is already
 * a picture relative to the entry.
 */
export function isImagePathField(name: string, field: FieldSchema | null, value: unknown, fromAstro: boolean): boolean {
  if (value !== undefined && value !== null && typeof value !== 'string') return false;
  if (field !== null && !isPlainString(field)) return false;
  if (isEntryRelativeImage(value)) return true;
  return fromAstro && field !== null && IMAGE_NAME.test(name) && !IMAGE_COMPANION.test(name);
}

/**
 * Where a picture chosen for a picture field goes: beside the entry (its path then written
 * relative to the entry) when the value already is such a path, or when it is empty in a field
 * Astro's image() reads; into the project's upload folder, as a site URL, otherwise.
 */
export function savesBesideEntry(value: unknown, fromAstroImageField: boolean): boolean {
  if (isEntryRelativePath(value)) return true;
  const blank = value === undefined || value === null || (typeof value === 'string' && value.trim() === '');
  return blank && fromAstroImageField;
}

/**
 * Whether pictures dropped into the entry's body go beside it: its collection's schema (read from
 * Astro) has a picture field, or one of its values is a picture relative to the entry.
 */
export function usesRelativeImages(schema: CollectionSchema | null, data: FrontmatterData): boolean {
  const fromAstro = schema?.origin === 'astro';
  return hasRelativeImages(schema?.properties ?? null, data, fromAstro, 0);
}

function hasRelativeImages(
  properties: Record<string, FieldSchema> | null,
  data: unknown,
  fromAstro: boolean,
  depth: number,
): boolean {
  if (depth > 8) return false;
  const values = isRecord(data) ? data : {};
  for (const [name, field] of Object.entries(properties ?? {})) {
    if (fromAstro && isImagePathField(name, field, undefined, true)) return true;
    if (field.properties && hasRelativeImages(field.properties, values[name], fromAstro, depth + 1)) return true;
  }
  return Object.values(values).some(
    (value) => isEntryRelativeImage(value) || (isRecord(value) && isEntryRelativeImage(value.url)),
  );
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * The project folder a relative picture path leads to from the entry's folder ("a/b"), for the
 * "Save image to…" dialog; null when it climbs above the project.
 */
export function folderOfEntryRelative(entryFolder: string, path: string): string | null {
  const pieces = entryFolder.split('/').filter((piece) => piece !== '' && piece !== '.');
  const steps = path.trim().split('/');
  steps.pop();
  for (const step of steps) {
    if (step === '' || step === '.') continue;
    if (step !== '..') pieces.push(step);
    else if (pieces.pop() === undefined) return null;
  }
  return pieces.join('/');
}
