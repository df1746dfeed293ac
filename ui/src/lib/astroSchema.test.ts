import { describe, expect, it } from 'vitest';
import { astroCollectionSchema } from './astroSchema';
import type { FieldSchema } from './schema';
// Written by astro sync (Astro 5) for a blog collection with lengths, a pattern, enums,
// defaults, dates, image() fields plain and wrapped, a shared object ($ref), a nullable, a
// record and a union.
import astro5Blog from './fixtures/astro5-blog.schema.json?raw';

// The shape newer Astro writes: flat, 2020-12, its shared parts under $defs.
const flat2020 = JSON.stringify({
  $schema: 'https://json-schema.org/draft/2020-12/schema',
  type: 'object',
  properties: {
    title: { type: 'string', maxLength: 80, description: 'Shown in lists.' },
    published: { anyOf: [{ type: 'string', format: 'date-time' }, { type: 'string', format: 'date' }] },
    draft: { default: false, type: 'boolean' },
    tags: { default: [], type: 'array', items: { type: 'string' } },
    author: { $ref: '#/$defs/author' },
    cover: { type: 'object', properties: { src: { type: 'string' }, alt: { type: 'string' } }, required: ['src'] },
    $schema: { type: 'string' },
  },
  required: ['title', 'published', 'author', '$schema'],
  additionalProperties: false,
  $defs: { author: { type: 'string', enum: ['ana', 'bo'] } },
});

describe('astroCollectionSchema on real Astro 5 output', () => {
  const schema = astroCollectionSchema(astro5Blog);
  const field = (name: string): FieldSchema | undefined => schema?.properties?.[name];

  it('unwraps the $ref to its definition, hides $schema and keeps required and closedness', () => {
    expect(schema?.origin).toBe('astro');
    expect(Object.keys(schema?.properties ?? {})).toEqual([
      'title', 'slug', 'pubDate', 'updatedDate', 'draft', 'status', 'kind', 'rating', 'cover', 'hero',
      'primary', 'secondary', 'subtitle', 'extra', 'mixed',
    ]);
    expect(schema?.required).toEqual(['title', 'pubDate']);
    expect(schema?.additionalProperties).toBe(false);
  });

  const fields: Array<[string, FieldSchema]> = [
    ['title', { type: 'string', maxLength: 60 }],
    ['slug', { type: 'string', pattern: '^[a-z0-9-]+$' }],
    // A date, a date-time or a unix time: a date field that keeps a time when the value has one.
    ['pubDate', { type: 'string', format: 'date', acceptsDateTime: true }],
    ['draft', { type: 'boolean', default: false }],
    ['status', { type: 'string', enum: ['draft', 'review', 'live'], default: 'review' }],
    ['kind', { type: 'string', enum: ['post', 'note'] }],
    ['rating', { type: 'integer' }],
    ['cover', { type: 'string' }], // image(): a path
    [
      'hero',
      {
        type: 'object',
        properties: { src: { type: 'string' }, alt: { type: 'string' } },
        required: ['src', 'alt'],
        additionalProperties: false,
      },
    ],
    [
      'secondary', // a $ref into another property's schema
      {
        type: 'object',
        properties: { label: { type: 'string', maxLength: 40 }, href: { type: 'string' } },
        required: ['label', 'href'],
        additionalProperties: false,
      },
    ],
    ['subtitle', { type: 'string' }], // nullable: its other type
    ['extra', { type: 'object' }], // a record: edited as JSON
    ['mixed', {}], // string or number: untyped, edited by its value
  ];
  it.each(fields)('reads %s', (name, expected) => expect(field(name)).toEqual(expected));
});

describe('astroCollectionSchema on the flat 2020-12 shape', () => {
  const schema = astroCollectionSchema(flat2020);

  it('reads fields, $defs, defaults and hides $schema from fields and required', () => {
    expect(schema).toEqual({
      origin: 'astro',
      type: 'object',
      properties: {
        title: { type: 'string', maxLength: 80, description: 'Shown in lists.' },
        published: { type: 'string', format: 'date', acceptsDateTime: true },
        draft: { type: 'boolean', default: false },
        tags: { type: 'array', items: { type: 'string' }, default: [] },
        author: { type: 'string', enum: ['ana', 'bo'] },
        cover: { type: 'object', properties: { src: { type: 'string' }, alt: { type: 'string' } }, required: ['src'] },
      },
      required: ['title', 'published', 'author'],
      additionalProperties: false,
    });
  });
});

describe('astroCollectionSchema on odd or hostile input', () => {
  const wrap = (property: unknown) =>
    JSON.stringify({ type: 'object', properties: { x: property }, definitions: { self: { $ref: '#/definitions/self' } } });
  const fields: Array<[string, unknown, FieldSchema]> = [
    ['a date-time alone', { anyOf: [{ type: 'string', format: 'date-time' }] }, { type: 'string', format: 'date-time' }],
    ['a date alone', { type: 'string', format: 'date' }, { type: 'string', format: 'date' }],
    ['constants', { anyOf: [{ const: 1 }, { const: 2 }, { type: 'null' }] }, { type: 'number', enum: [1, 2] }],
    ['a nullable in anyOf', { anyOf: [{ type: 'integer' }, { type: 'null' }] }, { type: 'integer' }],
    ['a ref to itself', { $ref: '#/definitions/self' }, {}],
    ['a ref to nowhere', { $ref: '#/definitions/none' }, {}],
    ['a ref outside the file', { $ref: 'https://example.com/s.json' }, {}],
    ['an anyOf that holds itself', { anyOf: [{ $ref: '#/properties/x' }, { type: 'null' }] }, {}],
    ['allOf of one', { allOf: [{ type: 'boolean' }] }, { type: 'boolean' }],
    ['not', { not: { type: 'string' } }, {}],
    ['tuple items', { type: 'array', prefixItems: [{ type: 'string' }], items: [{ type: 'string' }] }, { type: 'array' }],
    ['an unknown format and a bad length', { type: 'string', format: 'email', maxLength: -1 }, { type: 'string' }],
    ['a list as a field', [1, 2], {}],
  ];
  it.each(fields)('degrades %s to what it can read', (_name, property, expected) => {
    expect(astroCollectionSchema(wrap(property))?.properties?.x).toEqual(expected);
  });

  it('stops at a depth no real schema reaches', () => {
    let deep: unknown = { type: 'string' };
    for (let i = 0; i < 200; i += 1) deep = { type: 'object', properties: { x: deep } };
    let node = astroCollectionSchema(JSON.stringify(deep))?.properties?.x;
    let depth = 1;
    while (node?.properties?.x) {
      node = node.properties.x;
      depth += 1;
    }
    expect(depth).toBeLessThan(40);
    expect(node).toEqual({});
  });

  const none: Array<[string, string]> = [
    ['invalid JSON', '{"type":'],
    ['a list', '[]'],
    ['a schema that is not an object', '{"type":"string"}'],
    ['a root $ref to nowhere', '{"$ref":"#/definitions/blog"}'],
  ];
  it.each(none)('gives no schema for %s', (_name, text) => expect(astroCollectionSchema(text)).toBeNull());

  it('keeps a property named __proto__ as a field', () => {
    const schema = astroCollectionSchema('{"type":"object","properties":{"__proto__":{"type":"string"}}}');
    expect(Object.keys(schema?.properties ?? {})).toEqual(['__proto__']);
  });
});
