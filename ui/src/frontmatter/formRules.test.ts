import { describe, expect, it } from 'vitest';
import type { FrontmatterData } from '../lib/frontmatter';
import type { CollectionSchema, FieldSchema } from '../lib/schema';
import {
  addField,
  addTag,
  addTagObject,
  addVariant,
  canAddField,
  canRemoveTopLevel,
  collectSuggestions,
  dateInputText,
  dateStored,
  dateTimeInput,
  dateTimeStored,
  fieldHint,
  fieldSection,
  getAtPath,
  isLongTextName,
  isRequiredEmpty,
  isRequiredIn,
  isStacked,
  jsonAreaKey,
  jsonAreaText,
  layoutFields,
  localDateTimeText,
  moveHighlight,
  numberFromTyping,
  numberInputText,
  numberOnLeave,
  parseJsonArea,
  removeAtPath,
  schemaControl,
  checkablePattern,
  fieldProblems,
  setAtPath,
  suggestionsFor,
  tagForEnter,
  tagSuggestions,
  valueControl,
  type Control,
  type SectionName,
  type TagObject,
} from './formRules';

describe('fieldSection', () => {
  const cases: Array<[SectionName, string[]]> = [
    [
      'Publishing',
      [
        'draft',
        'isDraft',
        'is_draft',
        'Status',
        'pinned',
        'order',
        'date',
        'pub_date',
        'lastModified',
        'publish',
        'publish_at',
        'publisheddate',
        'publishedAt',
        'updated_at',
        'updated_',
        'created',
        'createdDate',
      ],
    ],
    // "date" inside a longer name is not enough; "coverDate" is media by its "cover".
    ['Media', ['heroImage', 'img', 'coverDate', 'ogImage', 'thumbnail', 'Gallery', 'favicon', 'logoUrl', 'videoId']],
    ['Taxonomy', ['tags', 'Tag', 'categories', 'keyword', 'topics', 'author', 'series', 'labels']],
    ['Content', ['title', 'body', 'publisher', 'updates', 'createdBy', 'tagline', 'authorBio', 'dates', 'slug']],
  ];
  it.each(cases)('%s', (section, names) => {
    for (const name of names) expect([name, fieldSection(name)]).toEqual([name, section]);
  });
});

describe('layoutFields', () => {
  it('puts declared fields first in schema order, then the other keys, grouped in section order', () => {
    const schema: CollectionSchema = {
      properties: { tags: { type: 'array' }, title: { type: 'string' }, draft: { type: 'boolean' } },
    };
    const data = { cover: 'a.png', extra: 1, title: 'T', date: '2024-01-01', summary: '' };
    expect(layoutFields(data, schema)).toEqual([
      { section: 'Content', names: ['title', 'extra', 'summary'] },
      { section: 'Publishing', names: ['draft', 'date'] },
      { section: 'Taxonomy', names: ['tags'] },
      { section: 'Media', names: ['cover'] },
    ]);
  });

  it('uses the data order without a schema and leaves out empty sections', () => {
    expect(layoutFields({ tags: [], title: 'x', body: '' }, null)).toEqual([
      { section: 'Content', names: ['title', 'body'] },
      { section: 'Taxonomy', names: ['tags'] },
    ]);
    expect(layoutFields({}, null)).toEqual([]);
  });

  it('hides an entry’s $schema key under Astro’s schema only', () => {
    const data = { $schema: '../../.astro/collections/post.schema.json', title: 'T' };
    const properties = { title: { type: 'string' } };
    expect(layoutFields(data, { origin: 'astro', properties })).toEqual([{ section: 'Content', names: ['title'] }]);
    expect(layoutFields(data, { properties })).toEqual([{ section: 'Content', names: ['title', '$schema'] }]);
  });
});

describe('fieldHint', () => {
  it.each([
    ['title', 'The display title for this entry'],
    ['pub_date', 'Publication date for this entry'],
    ['published-at', 'Publication date for this entry'],
    ['publishedAt', 'Publication date for this entry'],
    ['Updated_At', 'When this entry was last updated'],
    ['is_draft', 'Keep this entry out of the published site'],
    ['og-image', 'Image used when sharing on social media'],
    ['coverImage', 'Cover image for this entry'],
    ['summary', 'Short summary used in previews'],
    ['locale', 'Language of this entry'],
    ['readingTime', 'The reading time value for this entry'],
    ['seo', 'The seo value for this entry'],
  ])('%s', (name, hint) => expect(fieldHint(name)).toBe(hint));
});

describe('isLongTextName', () => {
  it.each([
    ['Description', true],
    ['BODY', true],
    ['markdown', true],
    ['summary', true],
    ['shortDescription', false],
    ['content_html', false],
  ])('%s', (name, long) => expect(isLongTextName(name)).toBe(long));
});

describe('required fields', () => {
  it.each<[string, { properties?: unknown; required?: unknown } | null, boolean]>([
    ['named with properties', { properties: {}, required: ['title'] }, true],
    ['not named', { properties: {}, required: ['slug'] }, false],
    ['named without properties', { required: ['title'] }, false],
    ['required not a list', { properties: {}, required: 'title' }, false],
    ['no parent', null, false],
  ])('isRequiredIn: %s', (_case, parent, required) => expect(isRequiredIn(parent, 'title')).toBe(required));

  it.each<[unknown, boolean]>([
    [undefined, true],
    [null, true],
    ['', true],
    ['  \n', true],
    [[], true],
    ['x', false],
    [0, false],
    [false, false],
    [['a'], false],
    [{}, false],
  ])('isRequiredEmpty(%j) is %s', (value, empty) => expect(isRequiredEmpty(value)).toBe(empty));
});

describe('schemaControl', () => {
  const str: FieldSchema = { type: 'string' };
  const variantItems: FieldSchema = { properties: { id: str, label: str, price: { type: 'number' } } };
  const tagItems: FieldSchema = { properties: { label: str, slug: str } };
  const imageItems: FieldSchema = { properties: { url: str, alt: str } };
  const text: Control = { kind: 'text', withSuggestions: true, nullPlaceholder: false };

  const cases: Array<[string, string, FieldSchema, unknown, Control]> = [
    ['boolean, truthy value', 'draft', { type: 'boolean' }, 'yes', { kind: 'switch', checked: true }],
    ['boolean, absent', 'draft', { type: 'boolean' }, undefined, { kind: 'switch', checked: false }],
    ['first type of a list counts', 'n', { type: ['integer', 'null'] }, 3, { kind: 'number', integer: true }],
    ['number', 'n', { type: 'number' }, '4', { kind: 'number', integer: false }],
    ['enum before type', 'n', { type: 'boolean', enum: [1, 2] }, 2, expect.objectContaining({ kind: 'enum' })],
    ['empty enum is ignored', 'n', { type: 'boolean', enum: [] }, true, { kind: 'switch', checked: true }],

    ['variants', 'variants', { type: 'array', items: variantItems }, [{ id: 'a', label: 'A' }], { kind: 'variants' }],
    ['variants, empty', 'v', { type: 'array', items: variantItems }, undefined, { kind: 'variants' }],
    ['variants, other shape', 'v', { type: 'array', items: variantItems }, ['a'], json(8, 'list')],
    ['tag objects', 't', { type: 'array', items: tagItems }, [{ label: 'A', slug: 'a' }], { kind: 'tag-objects' }],
    ['tag objects, other shape', 't', { type: 'array', items: tagItems }, [{ label: 'A' }], json(6, 'list')],
    ['tag objects, not a list', 't', { type: 'array', items: tagItems }, 'news', json(6, 'list')],
    ['image list', 'g', { type: 'array', items: imageItems }, [], { kind: 'image-list' }],
    ['image list, other shape', 'g', { type: 'array', items: imageItems }, [{ url: 'a', alt: 1 }], json(8, 'list')],
    [
      'a third item property is not a tag object',
      't',
      { type: 'array', items: { properties: { label: str, slug: str, n: str } } },
      [],
      json(4, 'list'),
    ],
    ['string items, non-list value', 'tags', { type: 'array', items: str }, 'x', { kind: 'tags' }],
    ['no items, list of strings', 'tags', { type: 'array' }, ['a'], { kind: 'tags' }],
    ['no items, list of numbers', 'tags', { type: 'array' }, [1], json(4, 'list')],
    ['no items, absent', 'tags', { type: 'array' }, undefined, json(4, 'list')],
    ['number items', 'n', { type: 'array', items: { type: 'number' } }, [1], json(4, 'list')],

    ['image object', 'cover', { type: 'object', properties: { alt: str, url: str } }, {}, { kind: 'image' }],
    [
      'nested object',
      'seo',
      { type: 'object', properties: { title: str, image: str } },
      'not an object',
      { kind: 'object', names: ['title', 'image'], properties: { title: str, image: str } },
    ],
    ['object without properties', 'meta', { type: 'object' }, undefined, json(6, 'object')],
    ['date', 'date', { type: 'string', format: 'date' }, '2024-01-01', { kind: 'date' }],
    ['date-time', 'at', { type: 'string', format: 'date-time' }, '', { kind: 'date-time' }],
    ['string holding an object', 'title', str, { a: 1 }, json(6, 'object')],
    ['no type holding an object', 'title', {}, { a: 1 }, json(6, 'object')],
    ['textarea format', 'note', { type: 'string', format: 'textarea' }, '', { kind: 'textarea', rows: 4 }],
    ['long-text name', 'Summary', str, '', { kind: 'textarea', rows: 4 }],
    ['text with a newline', 'title', str, 'a\nb', { kind: 'textarea', rows: 4 }],
    ['long-text name without the string type', 'body', {}, '', text],
    ['plain string', 'title', str, 'x', text],
    ['unknown type', 'title', { type: 'null' }, null, text],
    ['no type holding a list', 'mixed', {}, [1, 'a'], json(4, 'list')],
    // Astro's dates: a date input, unless the value carries a time the date input would drop.
    ['date or date-time, a date', 'pubDate', { type: 'string', format: 'date', acceptsDateTime: true }, '2024-05-01', { kind: 'date' }],
    ['date or date-time, absent', 'pubDate', { type: 'string', format: 'date', acceptsDateTime: true }, undefined, { kind: 'date' }],
    [
      'date or date-time, a time',
      'pubDate',
      { type: 'string', format: 'date', acceptsDateTime: true },
      '2024-05-01T10:30:00Z',
      { kind: 'date-time' },
    ],
    ['date only, a time', 'pubDate', { type: 'string', format: 'date' }, '2024-05-01T10:30:00Z', { kind: 'date' }],
  ];
  it.each(cases)('%s', (_case, name, field, value, control) =>
    expect(schemaControl(name, field, value, false)).toEqual(control),
  );

  describe('enum', () => {
    const field: FieldSchema = { enum: ['draft', 2, true] };
    it.each<[string, unknown, boolean, Partial<Control>]>([
      ['optional, value listed', 2, false, { allowNone: true, noneDisabled: false, selected: 1 }],
      ['optional, absent', undefined, false, { allowNone: true, noneDisabled: false, selected: null }],
      ['required, value listed', 'draft', true, { allowNone: false, noneDisabled: true, selected: 0 }],
      ['required, value outside the list', 'other', true, { allowNone: true, noneDisabled: true, selected: null }],
      ['required, absent', undefined, true, { allowNone: true, noneDisabled: true, selected: null }],
      // "2" the string is not 2 the number.
      ['type of the value counts', '2', false, { selected: null }],
    ])('%s', (_case, value, required, expected) =>
      expect(schemaControl('status', field, value, required)).toMatchObject(expected),
    );

    it('keeps the values with their own type and shows them as text', () => {
      expect(schemaControl('status', field, undefined, false)).toMatchObject({
        options: [
          { label: 'draft', value: 'draft' },
          { label: '2', value: 2 },
          { label: 'true', value: true },
        ],
      });
    });
  });
});

describe('fieldProblems', () => {
  const cases: Array<[string, FieldSchema | null, unknown, string[]]> = [
    ['within the length', { maxLength: 5 }, 'hello', []],
    ['too long', { maxLength: 5 }, 'hello!', ['Too long: 6 characters, at most 5.']],
    ['counted in characters, not UTF-16 units', { maxLength: 2 }, '😀😀', []],
    ['too short', { minLength: 3 }, 'ab', ['Too short: 2 characters, at least 3.']],
    ['pattern matched', { pattern: '^[a-z0-9]+(?:-[a-z0-9]+)*$' }, 'hello-world', []],
    ['pattern missed', { pattern: '^[a-z0-9-]+$' }, 'Hello World', ['Does not match the pattern ^[a-z0-9-]+$']],
    ['an empty value is the required check’s business', { pattern: '^[a-z]+$' }, '', []],
    ['both at once', { maxLength: 3, pattern: '^\\d+$' }, 'abcd', ['Too long: 4 characters, at most 3.', 'Does not match the pattern ^\\d+$']],
    ['an invalid pattern is not checked', { pattern: '([a-z' }, 'ABC', []],
    ['not a string', { maxLength: 1 }, 12345, []],
    ['no schema', null, 'anything', []],
  ];
  it.each(cases)('%s', (_name, field, value, problems) => expect(fieldProblems(field, value)).toEqual(problems));

  // Patterns from a stranger's schema must not freeze the form: each of these backtracks for
  // seconds to ever on the value below, so none is run.
  const runaway: string[] = ['^(a+)+$', '^(a|a)*$', '^(a|aa)+$', '^((ab)*)+$', '^(\\w+\\s?)*$', '^(.*a){12,}$', '^(a)\\1*$', '^(-[a-z-]+)*$'];
  it.each(runaway)('does not run %s', (source) => {
    expect(checkablePattern(source)).toBeNull();
    const started = performance.now();
    expect(fieldProblems({ pattern: source }, `${'a'.repeat(40)}!`)).toEqual([]);
    expect(performance.now() - started).toBeLessThan(100);
  });

  const safe = ['^[a-z0-9]+(?:-[a-z0-9]+)*$', '^#[0-9a-f]{6}$', '^(\\.[a-z]+)*$', '^[A-Z][a-z]+( [A-Z][a-z]+)*$', '^(?:https?://)?\\S+$'];
  it.each(safe)('checks %s', (source) => expect(checkablePattern(source)).not.toBeNull());
});

describe('valueControl', () => {
  const line: Control = { kind: 'text', withSuggestions: false, nullPlaceholder: false };
  const cases: Array<[string, string, unknown, Control]> = [
    ['null', 'subtitle', null, { kind: 'text', withSuggestions: false, nullPlaceholder: true }],
    ['boolean', 'x', false, { kind: 'switch', checked: false }],
    ['number', 'x', 3.5, { kind: 'number', integer: false }],
    ['string', 'x', 'hi', line],
    ['long-text name', 'Content', 'hi', { kind: 'textarea', rows: 4 }],
    ['string with a newline', 'x', 'a\nb', { kind: 'textarea', rows: 4 }],
    ['empty list named variants', 'Variants', [], { kind: 'variants' }],
    ['empty list named variant', 'variant', [], { kind: 'variants' }],
    ['empty list with another name', 'items', [], { kind: 'tags' }],
    ['variants with more keys', 'items', [{ id: 'a', label: 'A', price: 1 }], { kind: 'variants' }],
    ['variants need string ids', 'items', [{ id: 1, label: 'A' }], json(4, 'list')],
    ['tag objects', 'tags', [{ label: 'A', slug: 'a' }], { kind: 'tag-objects' }],
    ['tag objects with a third key', 'tags', [{ label: 'A', slug: 'a', n: 1 }], json(4, 'list')],
    ['image list', 'photos', [{ url: 'a', alt: '' }], { kind: 'image-list' }],
    ['mixed objects', 'photos', [{ url: 'a', alt: '' }, { label: 'A', slug: 'a' }], json(4, 'list')],
    ['list of strings', 'x', ['a', 'b'], { kind: 'tags' }],
    ['list of mixed scalars', 'x', ['a', 1], json(4, 'list')],
    ['image', 'cover', { url: 'a.png', alt: 'A' }, { kind: 'image' }],
    ['image with the alt absent', 'cover', { url: 'a.png' }, { kind: 'image' }],
    ['url and alt that are not strings', 'cover', { url: 'a.png', alt: 3 }, objectOf(['url', 'alt'])],
    ['url, alt and more', 'cover', { url: 'a', alt: '', w: 1 }, objectOf(['url', 'alt', 'w'])],
    ['other object', 'seo', { title: 't' }, objectOf(['title'])],
    ['object without keys', 'seo', {}, { kind: 'empty-object' }],
    ['anything else', 'x', undefined, json(4, 'object')],
  ];
  it.each(cases)('%s', (_case, name, value, control) => expect(valueControl(name, value)).toEqual(control));

  function objectOf(names: string[]): Control {
    return { kind: 'object', names, properties: null };
  }
});

describe('isStacked', () => {
  it.each<[Control, boolean]>([
    [{ kind: 'tags' }, true],
    [{ kind: 'variants' }, true],
    [{ kind: 'object', names: [], properties: null }, true],
    [json(4, 'list'), true],
    [{ kind: 'textarea', rows: 4 }, false],
    [{ kind: 'image' }, false],
    [{ kind: 'switch', checked: true }, false],
  ])('%j', (control, stacked) => expect(isStacked(control)).toBe(stacked));
});

describe('number input', () => {
  it.each<[string, number | undefined]>([
    ['12', 12],
    [' -3.5 ', -3.5],
    ['.5', 0.5],
    ['5.', 5],
    ['1e3', 1000],
    ['', undefined],
    ['-', undefined],
    ['1.2.3', undefined],
    ['0x10', undefined],
    ['Infinity', undefined],
    ['1e999', undefined],
    ['12px', undefined],
  ])('numberFromTyping(%j)', (text, stored) => expect(numberFromTyping(text)).toBe(stored));

  it.each<[string, boolean, { store: null } | null]>([
    ['', true, { store: null }],
    ['abc', true, { store: null }],
    ['', false, null],
    ['4', true, null],
  ])('numberOnLeave(%j, had value %s)', (text, had, result) => expect(numberOnLeave(text, had)).toEqual(result));

  it.each<[unknown, string]>([
    [3, '3'],
    ['42', '42'],
    [' 3.50 ', '3.5'],
    ['many', ''],
    [null, ''],
    [undefined, ''],
    [Number.NaN, ''],
  ])('numberInputText(%j)', (value, text) => expect(numberInputText(value)).toBe(text));
});

describe('date input', () => {
  it.each<[unknown, string]>([
    ['2024-05-01', '2024-05-01'],
    ['2024-05-01T10:00:00Z', '2024-05-01'],
    [undefined, ''],
    [null, ''],
  ])('shows %j as %j', (value, text) => expect(dateInputText(value)).toBe(text));

  it('stores the chosen day and removes the key when cleared', () => {
    expect(dateStored('2024-06-02')).toBe('2024-06-02');
    expect(dateStored('')).toBeUndefined();
  });
});

describe('date-time input', () => {
  // Expectations come from the same local clock the input uses, so they hold in any time zone.
  const local = (iso: string, seconds: boolean) => localDateTimeText(new Date(iso), seconds);

  it.each<[string, unknown, { text: string; withSeconds: boolean }]>([
    ['UTC with seconds', '2024-05-01T10:00:00Z', { text: local('2024-05-01T10:00:00Z', true), withSeconds: true }],
    ['offset with colon', '2024-05-01T12:00+02:00', { text: local('2024-05-01T10:00:00Z', false), withSeconds: false }],
    ['offset without colon', '2024-05-01T12:00+0200', { text: local('2024-05-01T10:00:00Z', false), withSeconds: false }],
    ['local without seconds', '2024-05-01T10:00', { text: '2024-05-01T10:00', withSeconds: false }],
    ['local with seconds', '2024-05-01T10:00:07', { text: '2024-05-01T10:00:07', withSeconds: true }],
    ['a day is local midnight', '2024-05-01', { text: '2024-05-01T00:00', withSeconds: false }],
    ['unreadable', 'soon', { text: '', withSeconds: false }],
    ['blank', '', { text: '', withSeconds: false }],
    ['not a string', 5, { text: '', withSeconds: false }],
  ])('shows %s', (_case, value, input) => expect(dateTimeInput(value)).toEqual(input));

  it.each<[string, string, unknown, string | undefined]>([
    ['UTC value becomes UTC again', local('2024-05-01T11:00:00Z', true), '2024-05-01T10:00:00Z', '2024-05-01T11:00:00Z'],
    ['UTC value edited without seconds', local('2024-05-01T11:00:00Z', false), '2024-05-01T10:00Z', '2024-05-01T11:00:00Z'],
    ['offset value becomes UTC', local('2024-05-01T11:00:00Z', false), '2024-05-01T12:00+0200', '2024-05-01T11:00:00Z'],
    ['unreadable text after a zoned value', 'later', '2024-05-01T10:00:00Z', 'later'],
    ['local value stays local', '2024-05-01T11:30', '2024-05-01T10:00', '2024-05-01T11:30'],
    ['seconds are kept when the value had them', '2024-05-01T11:30', '2024-05-01T10:00:15', '2024-05-01T11:30:00'],
    ['seconds given by the input', '2024-05-01T11:30:45', '2024-05-01T10:00:15', '2024-05-01T11:30:45'],
    ['a day value', '2024-05-01T08:00', '2024-05-01', '2024-05-01T08:00'],
    ['no previous value', '2024-05-01T08:00', undefined, '2024-05-01T08:00'],
    ['cleared', '', '2024-05-01T10:00:00Z', undefined],
  ])('stores: %s', (_case, text, previous, stored) => expect(dateTimeStored(text, previous)).toBe(stored));

  it('reads its own text back unchanged', () => {
    const { text } = dateTimeInput('2024-11-03T01:30:00Z');
    expect(dateTimeStored(text, '2024-11-03T01:30:00Z')).toBe('2024-11-03T01:30:00Z');
  });
});

describe('JSON areas', () => {
  it.each<[unknown, 'list' | 'object', string]>([
    [undefined, 'list', '[]'],
    [undefined, 'object', '{}'],
    [null, 'list', 'null'],
    [{ a: [1] }, 'object', '{\n  "a": [\n    1\n  ]\n}'],
  ])('jsonAreaText(%j, %s)', (value, shape, text) => expect(jsonAreaText(value, shape)).toBe(text));

  it.each<[string, ReturnType<typeof parseJsonArea>]>([
    ['[1, "a"]', { ok: true, value: [1, 'a'] }],
    ['null', { ok: true, value: null }],
    ['{"a": }', { ok: false }],
    ['', { ok: false }],
  ])('parseJsonArea(%j)', (text, result) => expect(parseJsonArea(text)).toEqual(result));

  it('rebuilds on a change within the first 80 characters, or 120 for undeclared keys', () => {
    const long = (tail: string) => ({ text: 'x'.repeat(90) + tail });
    // {"text":" is 9 characters, so the tail starts at character 99.
    expect(jsonAreaKey(long('a'), true)).toBe(jsonAreaKey(long('b'), true));
    expect(jsonAreaKey(long('a'), false)).not.toBe(jsonAreaKey(long('b'), false));
    expect(jsonAreaKey(['a'], true)).not.toBe(jsonAreaKey(['b'], true));
  });
});

describe('tag list', () => {
  it.each<[string, string[], string, string[]]>([
    ['appends the trimmed text', ['a'], '  b ', ['a', 'b']],
    ['ignores a value present in another case', ['travel'], 'Travel', ['travel']],
    ['ignores blank text', ['a'], '   ', ['a']],
  ])('%s', (_case, list, text, result) => expect(addTag(list, text)).toEqual(result));

  it('returns the same list when nothing is added', () => {
    const list = ['a'];
    expect(addTag(list, 'A')).toBe(list);
  });

  describe('suggestions', () => {
    const all = ['Astro', 'css', 'JavaScript', 'travel'];
    it.each<[string[], string, string[]]>([
      [[], '', all],
      [['ASTRO'], '', ['css', 'JavaScript', 'travel']],
      [[], 'S', ['Astro', 'css', 'JavaScript']],
      [['css'], 'script ', ['JavaScript']],
      [[], 'zzz', []],
    ])('chosen %j, typed %j', (chosen, typed, shown) => expect(tagSuggestions(all, chosen, typed)).toEqual(shown));

    it('offers at most 24', () => {
      const many = Array.from({ length: 30 }, (_, i) => `t${i}`);
      expect(tagSuggestions(many, [], 't')).toEqual(many.slice(0, 24));
    });
  });

  it.each<[string, string, string[], number, boolean, string]>([
    ['blank text takes the highlighted one', ' ', ['css', 'astro'], 1, true, 'astro'],
    ['an equal suggestion wins over the highlight', 'ASTRO', ['astro-dev', 'astro'], 0, true, 'astro'],
    ['otherwise the highlighted one', 'ast', ['astro-dev', 'astro'], 1, true, 'astro'],
    ['closed list adds the text', 'ast', ['astro'], 0, false, 'ast'],
    ['nothing shown adds the text', 'new', [], 0, true, 'new'],
  ])('Enter: %s', (_case, text, shown, highlighted, open, added) =>
    expect(tagForEnter(text, shown, highlighted, open)).toBe(added),
  );

  it.each<[number, 1 | -1, number, number]>([
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [0, 1, 0, 0],
  ])('highlight %i moved by %i among %i is %i', (current, step, count, next) =>
    expect(moveHighlight(current, step, count)).toBe(next),
  );
});

describe('addTagObject', () => {
  const hello: TagObject = { label: 'Hello World', slug: 'hello-world' };
  it.each<[string, TagObject[], string, TagObject[]]>([
    ['slugifies the label', [], ' Hello World ', [hello]],
    [
      'makes the slug unique',
      [hello],
      'hello-world!',
      [hello, { label: 'hello-world!', slug: 'hello-world-2' }],
    ],
    [
      'counts on past taken numbers',
      [hello, { label: 'x', slug: 'hello-world-2' }],
      'Hello, World',
      [hello, { label: 'x', slug: 'hello-world-2' }, { label: 'Hello, World', slug: 'hello-world-3' }],
    ],
    ['refuses a label present in another case', [hello], 'hello world', [hello]],
    ['refuses a blank label', [hello], ' ', [hello]],
    ['a label without letters gets "tag"', [], '!!!', [{ label: '!!!', slug: 'tag' }]],
  ])('%s', (_case, list, label, result) => expect(addTagObject(list, label)).toEqual(result));
});

describe('addVariant', () => {
  it('uses the default shape for the first variant', () => {
    expect(addVariant([], 'Small Box')).toEqual([
      { price: '', checkout: { title: '', link: '' }, tagline: '', description: '', id: 'small-box', label: 'Small Box' },
    ]);
  });

  it('copies the first variant emptied, with id and label last and a unique id', () => {
    const first = {
      id: 'small',
      label: 'Small',
      price: 9.5,
      stock: true,
      note: null,
      sizes: ['s'],
      meta: { sku: 'A1', extras: [1], weight: 2 },
    };
    const added = addVariant([first, { id: 'small-2', label: 'Small' }], 'small');
    expect(added[2]).toEqual({
      price: 0,
      stock: false,
      note: null,
      sizes: [],
      meta: { sku: '', extras: [], weight: 0 },
      id: 'small-3',
      label: 'small',
    });
    expect(Object.keys(added[2] as object).slice(-2)).toEqual(['id', 'label']);
    // The copy shares nothing with the first variant.
    expect(first.meta.sku).toBe('A1');
  });

  it('ignores blank text', () => {
    const list = [{ id: 'a', label: 'A' }];
    expect(addVariant(list, '  ')).toBe(list);
  });
});

describe('addField', () => {
  const data = { title: 'T' };
  it.each<[string, 'Text' | 'Multiline' | 'Number' | 'Boolean', FrontmatterData | null]>([
    [' subtitle ', 'Text', { title: 'T', subtitle: '' }],
    ['notes', 'Multiline', { title: 'T', notes: '' }],
    ['rating', 'Number', { title: 'T', rating: 0 }],
    ['hidden', 'Boolean', { title: 'T', hidden: false }],
    ['title', 'Text', null],
    ['  ', 'Number', null],
  ])('%j as %s', (name, kind, result) => expect(addField(data, name, kind)).toEqual(result));

  it('adds "__proto__" as a plain key', () => {
    const added = addField({}, '__proto__', 'Text');
    expect(added && Object.keys(added)).toEqual(['__proto__']);
    expect(Object.getPrototypeOf(added)).toBe(Object.prototype);
  });
});

describe('schema-controlled adding and removing', () => {
  it.each<[string, CollectionSchema | null, boolean]>([
    ['no schema', null, true],
    ['schema without the flag', { properties: {} }, true],
    ['additional properties allowed', { additionalProperties: true }, true],
    ['additional properties forbidden', { additionalProperties: false }, false],
  ])('%s', (_case, schema, allowed) => {
    expect(canRemoveTopLevel(schema)).toBe(allowed);
    expect(canAddField(schema)).toBe(allowed);
  });
});

describe('field paths', () => {
  const data = { title: 'T', seo: { title: 'S', image: { url: 'u' } }, list: [{ a: 1 }, { a: 2 }] };

  it.each<[Array<string | number>, unknown]>([
    [['seo', 'image', 'url'], 'u'],
    [['list', 1, 'a'], 2],
    [['seo', 'missing', 'x'], undefined],
    [['title', 'length'], undefined],
    [['list', 'length'], undefined],
    [['toString'], undefined],
  ])('getAtPath(%j)', (path, value) => expect(getAtPath(data, path)).toEqual(value));

  it.each<[string, Array<string | number>, unknown, FrontmatterData]>([
    ['replaces a key in place', ['title'], 'U', { title: 'U', b: 2, c: 3 }],
    ['appends a new key', ['d'], 4, { title: 'T', b: 2, c: 3, d: 4 }],
    ['removes with undefined', ['b'], undefined, { title: 'T', c: 3 }],
    ['creates missing parents', ['seo', 'title'], 'S', { title: 'T', b: 2, c: 3, seo: { title: 'S' } }],
    ['creates a list for an index', ['gallery', 0], 'x', { title: 'T', b: 2, c: 3, gallery: ['x'] }],
  ])('setAtPath %s', (_case, path, value, result) => {
    const flat = { title: 'T', b: 2, c: 3 };
    const next = setAtPath(flat, path, value);
    expect(next).toEqual(result);
    expect(Object.keys(next)).toEqual(Object.keys(result));
    expect(flat).toEqual({ title: 'T', b: 2, c: 3 });
  });

  it('replaces a nested key without touching its siblings or the original', () => {
    const next = setAtPath(data, ['seo', 'title'], 'New');
    expect(Object.keys(next['seo'] as object)).toEqual(['title', 'image']);
    expect(getAtPath(next, ['seo', 'title'])).toBe('New');
    expect(getAtPath(data, ['seo', 'title'])).toBe('S');
    expect(getAtPath(next, ['seo', 'image'])).toBe(data.seo.image);
  });

  it('removes list items and nested keys', () => {
    expect(removeAtPath(data, ['list', 0])['list']).toEqual([{ a: 2 }]);
    expect(removeAtPath(data, ['seo', 'image'])['seo']).toEqual({ title: 'S' });
    expect(data.list).toHaveLength(2);
  });
});

describe('field suggestions', () => {
  const schema: CollectionSchema = {
    properties: {
      subtitle: { type: 'string' },
      status: { type: 'string', enum: ['a', 'b'] },
    },
  };
  const entries: FrontmatterData[] = [
    { title: ' Beta ', tags: ['travel', ' food ', ''], author: { name: 'x' }, draft: false },
    { title: 'alpha', tags: 'Travel', categories: [{ label: 'News' }, { slug: 'x' }], series: ['Guide'] },
    { title: '  ', subtitle: 7, status: 'b', keywords: ['kw'], author: 'Ann' },
  ];
  const found = collectSuggestions(entries, schema);

  it.each<[string, string[]]>([
    ['title', ['alpha', 'Beta']],
    ['tags', ['food', 'travel', 'Travel']],
    ['categories', ['News']],
    ['series', ['Guide']],
    ['author', ['Ann']],
    // Only tag-like names read lists; other fields take plain strings.
    ['keywords', []],
    ['status', ['b']],
    ['subtitle', []],
    ['draft', []],
  ])('%s', (name, values) => expect(suggestionsFor(name, found)).toEqual(values));

  it('keeps the union of the tag-like lists', () => {
    expect(found.tags).toEqual(['food', 'News', 'travel', 'Travel']);
  });

  it.each<[string, FrontmatterData[], string[]]>([
    ['borrows the first non-empty tag-like list', [{ tag: 'solo' }, { labels: ['L'] }], ['solo']],
    ['prefers tags over the rest', [{ labels: ['L'], tags: ['T'] }], ['T']],
    ['has nothing to borrow', [{ author: 'Ann' }], []],
  ])('an empty "categories" list %s', (_case, batch, values) =>
    expect(suggestionsFor('categories', collectSuggestions(batch, null))).toEqual(values),
  );

  it('gives other fields no fallback', () => {
    expect(suggestionsFor('series', collectSuggestions([{ tags: ['T'] }], null))).toEqual([]);
  });
});

function json(rows: 4 | 6 | 8, shape: 'list' | 'object'): Control {
  return { kind: 'json', rows, shape };
}
