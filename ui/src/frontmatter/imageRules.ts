// Rules of the frontmatter image fields: the value's shape, where a chosen picture is saved in
// the project, which files count as pictures and where a preview comes from.

export type ImageValue = { url: string; alt: string };

// Present while a project is open: where pictures go, and the way to change that.
export type UploadContext = { projectRoot: string; uploadDir: string; setUploadDir: (dir: string) => void };

// How an image editor changes its field: the parent applies the updater to the field's value as
// it stands at that moment, so answers that arrive later merge into what is there then.
export type ImageFieldUpdate = (updater: (current: unknown) => unknown) => void;

export const DEFAULT_UPLOAD_DIR = 'public/images';
export const FOLDER_PRESETS = ['public/images', 'src/images', 'src/assets'] as const;
export const NOT_AN_IMAGE_MESSAGE = 'Choose an image file (png, jpg, jpeg, jpe, jfif, pjpeg, …).';
export const IMAGE_ADDED_MESSAGE = 'Image added to project.';

const IMAGE_EXTENSIONS = new Set([
  'png', 'jpg', 'jpeg', 'jpe', 'jfif', 'pjpeg', 'pjp', 'gif', 'webp', 'svg', 'svgz', 'avif',
  'apng', 'bmp', 'dib', 'tif', 'tiff', 'ico', 'heic', 'heif', 'jxl',
]);

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The `url` and `alt` of a value; anything missing or not text reads as empty text. */
export function imageValue(value: unknown): ImageValue {
  if (!isRecord(value)) return { url: '', alt: '' };
  return {
    url: typeof value.url === 'string' ? value.url : '',
    alt: typeof value.alt === 'string' ? value.alt : '',
  };
}

/** An image list's value as a list; anything else counts as no rows. */
export function imageList(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

/** The list with the row at `index` given a new url and alt; its other members stay. */
export function withRowImage(list: unknown[], index: number, image: ImageValue): unknown[] {
  if (index < 0 || index >= list.length) return list;
  return list.map((row, i) => (i === index ? { ...(isRecord(row) ? row : {}), url: image.url, alt: image.alt } : row));
}

/** The row the "Add" inputs make, or null when the URL is blank. */
export function newImageRow(url: string, alt: string): ImageValue | null {
  const trimmedUrl = url.trim();
  return trimmedUrl === '' ? null : { url: trimmedUrl, alt: alt.trim() };
}

const SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/;

/** The project folder a new picture for this URL most likely belongs in. */
export function initialFolderFromUrl(url: string): string {
  const trimmed = url.trim();
  if (SCHEME.test(trimmed) || trimmed.startsWith('//')) return DEFAULT_UPLOAD_DIR;
  const segments: string[] = [];
  for (const segment of trimmed.replace(/^\/+/, '').split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..') segments.pop();
    else segments.push(segment);
  }
  const path = segments.join('/');
  const lastSlash = path.lastIndexOf('/');
  if (lastSlash < 0) return DEFAULT_UPLOAD_DIR;
  const folder = path.slice(0, lastSlash);
  return path.startsWith('src/') ? folder : `public/${folder}`;
}

/** The folder the "Save image to…" dialog opens with. */
export function initialFolderFor(url: string, uploadDir: string): string {
  if (url.trim() !== '') return initialFolderFromUrl(url);
  return uploadDir.trim() === '' ? DEFAULT_UPLOAD_DIR : uploadDir;
}

function cleanFolderPart(part: string): string {
  return part.trim().replace(/\\/g, '/').replace(/^\/+/, '').replace(/\/+$/, '');
}

/** The project-relative folder a picture is saved into: the folder and its optional subfolder. */
export function resultingImagePath(folder: string, subfolder: string): string {
  return [cleanFolderPart(folder), cleanFolderPart(subfolder)].filter((part) => part !== '').join('/');
}

/** Where the native folder picker opens: the project root joined with the current folder. */
export function browseStartPath(projectRoot: string, folder: string): string {
  const relative = resultingImagePath(folder, '');
  if (relative === '') return projectRoot;
  return `${projectRoot.replace(/[\\/]+$/, '')}/${relative}`;
}

/**
 * A folder chosen in the native picker as a project-relative path with "/" separators; null for
 * the project root itself, a folder outside it, or a path that steps up with "..".
 */
export function projectRelativeFolder(projectRoot: string, chosen: string): string | null {
  const root = projectRoot.replace(/\\/g, '/').replace(/\/+$/, '');
  const path = chosen.replace(/\\/g, '/').replace(/\/+$/, '');
  if (path.split('/').includes('..')) return null;
  if (!path.startsWith(`${root}/`)) return null;
  const relative = path
    .slice(root.length + 1)
    .split('/')
    .filter((segment) => segment !== '' && segment !== '.');
  return relative.length === 0 ? null : relative.join('/');
}

/** The lower-cased extension of a file's name; none when the name's only "." starts it. */
export function imageExtensionOf(path: string): string {
  const name = path.split(/[\\/]/).pop() ?? '';
  const dot = name.lastIndexOf('.');
  return dot <= 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function isChoosableImage(path: string): boolean {
  return IMAGE_EXTENSIONS.has(imageExtensionOf(path));
}

/** Where a preview comes from: nowhere, the URL itself, or the core reading the project. */
export function previewSourceKind(url: string): 'none' | 'direct' | 'project' {
  const trimmed = url.trim();
  if (trimmed === '') return 'none';
  return /^(?:https?:\/\/|data:)/i.test(trimmed) ? 'direct' : 'project';
}

/** The key of a field's in-memory Optimize choice. */
export function optimizeKey(entryPath: string, fieldPath: string): string {
  return `${entryPath}::${fieldPath}`;
}

/** The field path of one row of an image list, for its Optimize choice. */
export function imageRowFieldPath(listFieldPath: string, rowId: string): string {
  return `${listFieldPath}.${rowId}`;
}

let rowCounter = 0;

/** A new row id, unique for the whole session: r1, r2, … */
export function nextImageRowId(): string {
  rowCounter += 1;
  return `r${rowCounter}`;
}

/**
 * The row ids for a list of `length` rows: the known ids kept in order, new ones for rows added
 * at the end, the surplus dropped when the list shrank from outside.
 */
export function fitRowIds(ids: readonly string[], length: number, makeId: () => string = nextImageRowId): string[] {
  if (ids.length >= length) return ids.slice(0, length);
  const fitted = [...ids];
  while (fitted.length < length) fitted.push(makeId());
  return fitted;
}

/** An error as the core sent it, for a toast. */
export function rawErrorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
