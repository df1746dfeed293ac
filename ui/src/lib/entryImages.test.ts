import { describe, expect, it } from 'vitest';
import { folderOfEntryRelative, isImagePathField, savesBesideEntry, usesRelativeImages } from './entryImages';
import type { CollectionSchema, FieldSchema } from './schema';

const text: FieldSchema = { type: 'string' };

describe('isImagePathField', () => {
  const cases: Array<[string, string, FieldSchema | null, unknown, boolean, boolean]> = [
    ['an image() field of Astro, empty', 'cover', text, undefined, true, true],
    ['an image() field of Astro, camel case', 'heroImage', text, '', true, true],
    ['a text field of Astro', 'title', text, 'x', true, false],
    ['the alt text of an image', 'coverAlt', text, '', true, false],
    ['an image-like name without Astro', 'cover', text, '', false, false],
    ['a relative picture without Astro', 'banner', text, './banner.png', false, true],
    ['a relative picture, no schema', 'whatever', null, '../assets/a.JPG', false, true],
    ['a relative path that is no picture', 'doc', null, './notes.pdf', false, false],
    ['a date field named like an image', 'imageDate', { type: 'string', format: 'date' }, '', true, false],
    ['a choice named like an image', 'coverStyle', { type: 'string', enum: ['a'] }, 'a', true, false],
    ['an object of url and alt', 'cover', { type: 'object', properties: {} }, { url: './a.png' }, true, false],
    ['a number', 'logo', { type: 'number' }, 1, true, false],
  ];
  it.each(cases)('%s', (_, name, field, value, fromAstro, expected) => {
    expect(isImagePathField(name, field, value, fromAstro)).toBe(expected);
  });
});

describe('savesBesideEntry', () => {
  const cases: Array<[unknown, boolean, boolean]> = [
    ['./cover.png', false, true],
    ['../../assets/x.jpg', false, true],
    ['', true, true],
    [undefined, true, true],
    ['  ', false, false],
    ['/images/x.png', true, false], // the value says the site serves it
    ['src/assets/x.png', true, false],
    ['https://example.com/x.png', true, false],
  ];
  it.each(cases)('%j (image() field: %s) → %s', (value, astroImage, expected) => {
    expect(savesBesideEntry(value, astroImage)).toBe(expected);
  });
});

describe('usesRelativeImages', () => {
  const astro = (properties: Record<string, FieldSchema>): CollectionSchema => ({ type: 'object', properties, origin: 'astro' });
  const cases: Array<[string, CollectionSchema | null, Record<string, unknown>, boolean]> = [
    ['an Astro schema with an image field', astro({ title: text, cover: text }), {}, true],
    ['an Astro schema with a nested image field', astro({ seo: { type: 'object', properties: { ogImage: text } } }), {}, true],
    ['an Astro schema without one', astro({ title: text }), { title: 'x' }, false],
    ['a relative picture in the entry', null, { banner: './b.webp' }, true],
    ['a relative picture in an image object', null, { hero: { url: '../h.png', alt: '' } }, true],
    ['site URLs only', { type: 'object', properties: { cover: text } }, { cover: '/images/a.png' }, false],
  ];
  it.each(cases)('%s', (_, schema, data, expected) => {
    expect(usesRelativeImages(schema, data)).toBe(expected);
  });
});

describe('folderOfEntryRelative', () => {
  const cases: Array<[string, string, string | null]> = [
    ['content/posts/first-light', './cover.png', 'content/posts/first-light'],
    ['content/posts/2025', '../../../src/assets/x.jpg', 'src/assets'],
    ['content/posts', './img/./a.png', 'content/posts/img'],
    ['content', '../../x.png', null],
    ['content', '../x.png', ''],
  ];
  it.each(cases)('%s + %s', (folder, path, expected) => {
    expect(folderOfEntryRelative(folder, path)).toBe(expected);
  });
});
