import { describe, expect, it } from 'vitest';
import { astroCollectionSchema } from './astroSchema';
import { projectSchemas, schemaProblemsText, schemaSourceText } from './projectSchemas';
import astro5Notes from './fixtures/astro5-notes.schema.json?raw';

const blogAstro = JSON.stringify({
  $ref: '#/definitions/blog',
  definitions: { blog: { type: 'object', properties: { title: { type: 'string' } }, required: ['title'] } },
});
const own = JSON.stringify({ blog: { properties: { headline: { type: 'string' } } }, pages: { properties: {} } });

describe('projectSchemas', () => {
  it('takes Astro’s schema per collection unless the project’s own file describes it', () => {
    const found = projectSchemas(own, {
      schemas: [
        { collection: 'blog', text: blogAstro },
        { collection: 'notes', text: astro5Notes },
      ],
      skipped: [],
    }, astroCollectionSchema);
    // The project's own schema wins whole: nothing of Astro's blog fields is mixed in.
    expect(found.schema?.['blog']).toEqual({ properties: { headline: { type: 'string' } } });
    expect(found.schema?.['notes']?.origin).toBe('astro');
    expect(Object.keys(found.schema?.['notes']?.properties ?? {})).toEqual(['title', 'date', 'tags']);
    expect(found.sources).toEqual({ notes: 'astro', blog: 'tessaline', pages: 'tessaline' });
    expect(found.problems).toEqual([]);
  });

  it('reports what it could not use, with what the core skipped', () => {
    const found = projectSchemas(null, {
      schemas: [
        { collection: 'docs', text: '{"type":"string"}' },
        { collection: 'blog', text: blogAstro },
      ],
      skipped: [{ file: '.astro/collections/huge.schema.json', message: 'Schema file exceeds 512 KiB limit' }],
    }, astroCollectionSchema);
    expect(Object.keys(found.schema ?? {})).toEqual(['blog']);
    expect(found.problems).toEqual([
      { file: '.astro/collections/huge.schema.json', message: 'Schema file exceeds 512 KiB limit' },
      { file: '.astro/collections/docs.schema.json', message: 'This is not a JSON Schema of an object.' },
    ]);
    expect(schemaProblemsText(found.problems)).toBe(
      'Skipped .astro/collections/huge.schema.json: Schema file exceeds 512 KiB limit (and 1 more)',
    );
  });

  it('has no schema when neither source has one', () => {
    expect(projectSchemas(null, null, astroCollectionSchema)).toEqual({ schema: null, sources: {}, problems: [] });
    expect(projectSchemas('not json', { schemas: [], skipped: [] }, astroCollectionSchema).schema).toBeNull();
  });
});

describe('schemaSourceText and schemaProblemsText', () => {
  const sources: Array<[Parameters<typeof schemaSourceText>[0], string | null, string]> = [
    ['astro', 'blog', 'Schema from Astro (.astro/collections/blog.schema.json)'],
    ['tessaline', 'blog', 'Schema from .tessaline/frontmatter.schema.json'],
    [null, 'blog', 'No schema for this collection: fields follow the entry.'],
  ];
  it.each(sources)('%s', (source, collection, text) => expect(schemaSourceText(source, collection)).toBe(text));

  it('prints a file name with control characters escaped', () => {
    expect(schemaProblemsText([{ file: '.astro/collections/a\nb.schema.json', message: 'x' }])).toBe(
      'Skipped .astro/collections/a\\nb.schema.json: x',
    );
    expect(schemaProblemsText([])).toBeNull();
  });
});
