import { describe, expect, it } from 'vitest';
import type { FrontmatterData } from './frontmatter';
import {
  collectionOf,
  defaultValues,
  entryStatus,
  fieldType,
  isEmptyValue,
  parseSchemaText,
  schemaForPath,
  todayUtc,
  type CollectionSchema,
  type FieldSchema,
  type SchemaMap,
} from './schema';

describe('parseSchemaText', () => {
  const none: Array<[string, string | null | undefined]> = [
    ['null', null],
    ['undefined', undefined],
    ['empty text', ''],
    ['blank text', ' \n '],
    ['invalid JSON', '{"posts": '],
    ['a JSON list', '[{"properties": {}}]'],
    ['a JSON string', '"posts"'],
    ['JSON null', 'null'],
  ];
  it.each(none)('gives no schema for %s', (_name, text) => expect(parseSchemaText(text)).toBeNull());

  it('keeps only the collections whose value is an object', () => {
    const text = JSON.stringify({
      posts: { type: 'object', properties: { title: { type: 'string' } }, required: ['title'] },
      broken: 3,
      list: [],
      nothing: null,
      pages: {},
    });
    expect(parseSchemaText(text)).toEqual({
      posts: { type: 'object', properties: { title: { type: 'string' } }, required: ['title'] },
      pages: {},
    });
  });
});

describe('collectionOf and schemaForPath', () => {
  const schema: SchemaMap = { posts: { properties: { a: { type: 'string' } } } };
  const cases: Array<[string, string | null, CollectionSchema | null]> = [
    ['posts/hello.md', 'posts', schema['posts'] ?? null],
    ['posts/2024/deep.md', 'posts', schema['posts'] ?? null],
    ['pages/about.md', 'pages', null],
    ['readme.md', null, null],
    ['', null, null],
    ['/rooted.md', null, null],
    // Names inherited by every object are not collections.
    ['constructor/a.md', 'constructor', null],
  ];
  it.each(cases)('%j', (path, collection, found) => {
    expect(collectionOf(path)).toBe(collection);
    expect(schemaForPath(schema, path)).toBe(found);
  });

  it('finds nothing without a schema', () => expect(schemaForPath(null, 'posts/hello.md')).toBeNull());
});

describe('fieldType', () => {
  const cases: Array<[FieldSchema, string | undefined]> = [
    [{ type: 'string' }, 'string'],
    [{ type: ['number', 'null'] }, 'number'],
    [{ type: [] }, undefined],
    [{}, undefined],
  ];
  it.each(cases)('%j gives %j', (field, type) => expect(fieldType(field)).toBe(type));
});

describe('todayUtc', () => {
  const cases: Array<[string, string]> = [
    ['2024-05-01T12:00:00Z', '2024-05-01'],
    ['2024-05-01T23:30:00-05:00', '2024-05-02'],
    ['2024-05-02T00:30:00+02:00', '2024-05-01'],
  ];
  it.each(cases)('%s is %s', (instant, day) => expect(todayUtc(new Date(instant))).toBe(day));
});

describe('defaultValues', () => {
  const today = '2024-05-01';

  it('for an Astro schema: its defaults, and optional fields without one left out', () => {
    const schema: CollectionSchema = {
      origin: 'astro',
      properties: {
        title: { type: 'string', maxLength: 60 },
        pubDate: { type: 'string', format: 'date', acceptsDateTime: true },
        updatedDate: { type: 'string', format: 'date', acceptsDateTime: true },
        author: { type: 'string', enum: ['ana', 'bo'] },
        status: { type: 'string', enum: ['draft', 'live'], default: 'live' },
        draft: { type: 'boolean', default: false },
        tags: { type: 'array', items: { type: 'string' }, default: [] },
        cover: { type: 'string' },
        seo: { type: 'object', properties: { title: { type: 'string' }, robots: { type: 'string', default: 'index' } } },
        link: {
          type: 'object',
          properties: { label: { type: 'string' }, href: { type: 'string' }, note: { type: 'string' } },
          required: ['label', 'href'],
        },
      },
      required: ['title', 'pubDate', 'author', 'link'],
    };
    const defaults = defaultValues(schema, today);
    expect(defaults).toEqual({
      title: '',
      pubDate: today,
      author: 'ana',
      status: 'live',
      draft: false,
      tags: [],
      link: { label: '', href: '' },
    });
    // A default is copied, never shared with the schema.
    (defaults.tags as string[]).push('x');
    expect(schema.properties?.tags?.default).toEqual([]);
  });

  it('uses a declared default in the project’s own schema too', () => {
    const schema: CollectionSchema = { properties: { layout: { type: 'string', default: 'post' }, note: { type: 'string' } } };
    expect(defaultValues(schema, today)).toEqual({ title: '', layout: 'post', note: '' });
  });

  it('starts with an empty title without a schema', () => {
    expect(defaultValues(null, today)).toEqual({ title: '' });
    expect(defaultValues({}, today)).toEqual({ title: '' });
  });

  it('gives each declared field its default, in schema order after the title', () => {
    const schema: CollectionSchema = {
      properties: {
        status: { type: 'string', enum: ['draft', 'published'] },
        priority: { type: 'integer', enum: [3, 1] },
        pubDate: { type: 'string' },
        updated: { type: 'string', format: 'date-time' },
        published: { type: 'string', format: 'date' },
        summary: { type: 'string', format: 'textarea' },
        rating: { type: 'number' },
        order: { type: ['integer', 'null'] },
        draft: { type: 'boolean' },
        tags: { type: 'array', items: { type: 'string' } },
        seo: {
          type: 'object',
          properties: { keywords: { type: 'array' }, lastDate: { type: 'string' }, noindex: { type: 'boolean' } },
        },
        extra: { type: 'object' },
        nothing: { type: 'null' },
        untyped: {},
      },
    };
    const defaults = defaultValues(schema, today);
    expect(defaults).toEqual({
      title: '',
      status: 'draft',
      priority: 3,
      pubDate: today,
      updated: today,
      published: today,
      summary: '',
      rating: 0,
      order: 0,
      draft: false,
      tags: [],
      seo: { keywords: [], lastDate: today, noindex: false },
      extra: {},
      nothing: '',
      untyped: '',
    });
    expect(Object.keys(defaults)).toEqual(['title', ...Object.keys(schema.properties ?? {})]);
  });

  const titled: Array<[string, FieldSchema, unknown]> = [
    ['a string title stays empty', { type: 'string' }, ''],
    ['an enum title takes its first value', { type: 'string', enum: ['Untitled'] }, 'Untitled'],
  ];
  it.each(titled)('%s and stays first', (_name, field, value) => {
    const schema: CollectionSchema = { properties: { author: { type: 'string' }, title: field } };
    const defaults = defaultValues(schema, today);
    expect(defaults).toEqual({ title: value, author: '' });
    expect(Object.keys(defaults)).toEqual(['title', 'author']);
  });

  it('an empty enum falls back to the type', () => {
    expect(defaultValues({ properties: { n: { type: 'number', enum: [] } } }, today)).toEqual({ title: '', n: 0 });
  });
});

describe('isEmptyValue', () => {
  const cases: Array<[string, unknown, boolean]> = [
    ['undefined', undefined, true],
    ['null', null, true],
    ['an empty string', '', true],
    ['a blank string', ' \t\n', true],
    ['NaN', Number.NaN, true],
    ['infinity', Number.POSITIVE_INFINITY, true],
    ['text', 'x', false],
    ['zero', 0, false],
    ['false', false, false],
    ['an empty list', [], false],
    ['an empty object', {}, false],
  ];
  it.each(cases)('%s', (_name, value, empty) => expect(isEmptyValue(value)).toBe(empty));
});

describe('entryStatus', () => {
  const collection: CollectionSchema = { required: ['title', 'date', 'rating', 'title'] };
  const complete = { title: 'T', date: '2024-05-01', rating: 4 };
  const cases: Array<[string, FrontmatterData, CollectionSchema | null, { isDraft: boolean; missingFields: string[] }]> = [
    ['a complete published entry', complete, collection, { isDraft: false, missingFields: [] }],
    ['draft true', { ...complete, draft: true }, collection, { isDraft: true, missingFields: [] }],
    ['draft "TRUE" as text', { ...complete, draft: 'TRUE' }, collection, { isDraft: true, missingFields: [] }],
    ['draft "yes" is not a draft', { ...complete, draft: 'yes' }, collection, { isDraft: false, missingFields: [] }],
    ['draft 1 is not a draft', { ...complete, draft: 1 }, collection, { isDraft: false, missingFields: [] }],
    [
      'blank, absent and not-a-number values are missing, a repeated name once',
      { title: '  ', rating: Number.NaN },
      collection,
      { isDraft: false, missingFields: ['title', 'date', 'rating'] },
    ],
    ['null is missing', { ...complete, date: null }, collection, { isDraft: false, missingFields: ['date'] }],
    ['zero and false are present', { title: 'T', date: false, rating: 0 }, collection, { isDraft: false, missingFields: [] }],
    ['no schema requires nothing', {}, null, { isDraft: false, missingFields: [] }],
    [
      'names that are not strings are ignored',
      {},
      { required: ['title', 7, null] as unknown as string[] },
      { isDraft: false, missingFields: ['title'] },
    ],
    // An inherited name such as "constructor" is not a value of the entry.
    ['inherited names count as absent', {}, { required: ['constructor'] }, { isDraft: false, missingFields: ['constructor'] }],
  ];
  it.each(cases)('%s', (_name, data, schema, status) => expect(entryStatus(data, schema)).toEqual(status));
});
