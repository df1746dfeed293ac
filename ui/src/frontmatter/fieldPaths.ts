// Where a value sits in an entry's frontmatter data, and copies of the data with one value
// changed. Kept apart from the form's rules: the shell changes fields without loading the form.
import type { FrontmatterData } from '../lib/frontmatter';

export type FieldPath = Array<string | number>;

/** The dot-joined form used for image optimisation choices (`seo.image`). */
export function fieldPathText(path: FieldPath): string {
  return path.join('.');
}

export function getAtPath(data: unknown, path: FieldPath): unknown {
  let current: unknown = data;
  for (const key of path) {
    if (typeof key === 'number') {
      if (!Array.isArray(current)) return undefined;
      current = current[key];
    } else {
      if (!isObject(current) || !Object.hasOwn(current, key)) return undefined;
      current = current[key];
    }
  }
  return current;
}

/**
 * A copy of `data` with the value at `path` replaced; `undefined` removes it. Keys keep their
 * order (a replaced key stays in place, a new one goes last); missing parents are created.
 */
export function setAtPath(data: FrontmatterData, path: FieldPath, value: unknown): FrontmatterData {
  if (path.length === 0) return data;
  const result = setIn(data, path, value);
  return isObject(result) ? result : data;
}

export function removeAtPath(data: FrontmatterData, path: FieldPath): FrontmatterData {
  return setAtPath(data, path, undefined);
}

function setIn(container: unknown, path: FieldPath, value: unknown): unknown {
  const [key, ...rest] = path;
  if (key === undefined) return value;
  if (typeof key === 'number') {
    const list = Array.isArray(container) ? [...(container as unknown[])] : [];
    if (rest.length === 0 && value === undefined) {
      list.splice(key, 1);
      return list;
    }
    list[key] = setIn(list[key], rest, value);
    return list;
  }
  const source = isObject(container) ? container : {};
  const child = rest.length === 0 ? value : setIn(source[key], rest, value);
  const copy: Record<string, unknown> = {};
  for (const [name, item] of Object.entries(source)) {
    if (name !== key) setOwn(copy, name, item);
    else if (child !== undefined) setOwn(copy, name, child);
  }
  if (!Object.hasOwn(source, key) && child !== undefined) setOwn(copy, key, child);
  return copy;
}

// A key set as data, never through a setter: "__proto__" is a field name like any other.
export function setOwn(target: Record<string, unknown>, key: string, value: unknown): void {
  Object.defineProperty(target, key, { value, writable: true, enumerable: true, configurable: true });
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
