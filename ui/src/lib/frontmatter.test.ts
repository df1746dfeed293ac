import { describe, expect, it } from 'vitest';
import {
  alignItems,
  deepEqual,
  parseFrontmatter,
  printYamlPlain,
  ROOT_NOT_MAPPING,
  SELF_REFERENCE,
  serializeFrontmatter,
  type FrontmatterData,
} from './frontmatter';

const lines = (...rows: string[]) => rows.join('\n');

function dataOf(text: string): FrontmatterData {
  const result = parseFrontmatter(text);
  if (!result.ok) throw new Error(result.error);
  return result.data;
}

describe('parseFrontmatter', () => {
  const cases: Array<[string, string, FrontmatterData]> = [
    ['empty text', '', {}],
    ['blank text', '  \n\t\n', {}],
    ['only a comment', '# nothing yet\n', {}],
    ['a null document', '~\n', {}],
    ['scalars of each kind', 'a: 1\nb: 1.5\nc: true\nd: null\ne: text', { a: 1, b: 1.5, c: true, d: null, e: 'text' }],
    ['dates stay strings', 'date: 2024-05-01\nat: 2024-05-01T10:00:00Z', { date: '2024-05-01', at: '2024-05-01T10:00:00Z' }],
    ['dates stay strings under a 1.1 directive', '%YAML 1.1\n---\ndate: 2024-05-01', { date: '2024-05-01' }],
    ['an explicit timestamp tag is not resolved', 'date: !!timestamp 2024-05-01', { date: '2024-05-01' }],
    ['an empty value is null', 'image:\ntitle: x', { image: null, title: 'x' }],
    ['nested lists and maps', 'tags: [a, b]\nseo:\n  title: t\n  keys:\n  - k', { tags: ['a', 'b'], seo: { title: 't', keys: ['k'] } }],
    [
      'merge keys',
      lines('base: &b', '  layout: post', '  draft: false', 'child:', '  <<: *b', '  draft: true'),
      { base: { layout: 'post', draft: false }, child: { layout: 'post', draft: true } },
    ],
    ['a list of merges, earlier ones win', 'a: &a {x: 1}\nb: &b {x: 2, y: 2}\nc:\n  <<: [*a, *b]', {
      a: { x: 1 },
      b: { x: 2, y: 2 },
      c: { x: 1, y: 2 },
    }],
  ];
  it.each(cases)('%s', (_name, text, data) => {
    expect(parseFrontmatter(text)).toEqual({ ok: true, data });
  });

  it('keeps the key order of the text', () => {
    expect(Object.keys(dataOf('z: 1\na: 2\nm: 3'))).toEqual(['z', 'a', 'm']);
  });

  const failures: Array<[string, string, string | RegExp]> = [
    ['a list at the root', '- a\n- b', ROOT_NOT_MAPPING],
    ['a plain scalar at the root', 'just some words', ROOT_NOT_MAPPING],
    ['a number at the root', '42', ROOT_NOT_MAPPING],
    ['a nested mapping on one line', 'title: a: b', /^Nested mappings are not allowed/],
    ['a repeated key', 'a: 1\na: 2', /^Map keys must be unique at line 2, column 1/],
    ['an unclosed flow list', 'tags: [a, b\nx: 1', /\S/],
    ['a second document', 'a: 1\n---\nb: 2', /multiple documents/],
    ['a merge of a scalar', '<<: 1', /Merge sources must be maps/],
    ['an alias inside its own anchor', 'a: &x [1, *x]', SELF_REFERENCE],
  ];
  it.each(failures)('fails on %s', (_name, text, error) => {
    const result = parseFrontmatter(text);
    expect(result.ok).toBe(false);
    if (!result.ok) {
      if (typeof error === 'string') expect(result.error).toBe(error);
      else expect(result.error).toMatch(error);
    }
  });

  it('reads an alias used twice as equal, independent values', () => {
    expect(dataOf('a: &x {k: 1}\nb: *x')).toEqual({ a: { k: 1 }, b: { k: 1 } });
  });
});

describe('deepEqual', () => {
  const cases: Array<[string, unknown, unknown, boolean]> = [
    ['same number', 1, 1, true],
    ['number and numeric string', 1, '1', false],
    ['null and undefined', null, undefined, false],
    ['NaN and NaN', Number.NaN, Number.NaN, true],
    ['equal lists', ['a', 1, null], ['a', 1, null], true],
    ['lists in another order', ['a', 'b'], ['b', 'a'], false],
    ['a shorter list', ['a'], ['a', 'b'], false],
    ['a list and a mapping', [], {}, false],
    ['mappings in another key order', { a: 1, b: 2 }, { b: 2, a: 1 }, true],
    ['a missing key against an undefined one', { a: 1 }, { a: 1, b: undefined }, false],
    ['mappings with other keys', { a: 1 }, { b: 1 }, false],
    ['equal nesting', { seo: { tags: ['x', { y: 1 }] } }, { seo: { tags: ['x', { y: 1 }] } }, true],
    ['a change deep inside', { seo: { tags: ['x', { y: 1 }] } }, { seo: { tags: ['x', { y: 2 }] } }, false],
    ['a mapping and null', { a: 1 }, null, false],
  ];
  it.each(cases)('%s', (_name, a, b, equal) => {
    expect(deepEqual(a, b)).toBe(equal);
    expect(deepEqual(b, a)).toBe(equal);
  });
});

describe('printYamlPlain', () => {
  const cases: Array<[string, FrontmatterData, string]> = [
    ['no data', {}, ''],
    ['only undefined values', { a: undefined }, ''],
    ['nested data, two-space indent, lists under their key', { title: 'Hi', seo: { keys: ['a', 'b'] } }, 'title: Hi\nseo:\n  keys:\n  - a\n  - b'],
    ['strings that would read as other types are quoted', { n: '12', b: 'true', z: 'null' }, 'n: "12"\nb: "true"\nz: "null"'],
    ['a date string is left plain', { date: '2024-05-01' }, 'date: 2024-05-01'],
    ['empty values', { a: '', b: [], c: {}, d: null }, 'a: ""\nb: []\nc: {}\nd: null'],
  ];
  it.each(cases)('%s', (_name, data, text) => expect(printYamlPlain(data)).toBe(text));

  it('never folds a long string', () => {
    const long = `${'abc '.repeat(50).trimEnd()}x`;
    expect(long).toHaveLength(200);
    expect(printYamlPlain({ description: long })).toBe(`description: ${long}`);
  });

  const roundTrips: Array<[string, FrontmatterData]> = [
    ['typical entry', { title: 'A: b', date: '2024-05-01', tags: ['x', '#y'], draft: false, order: 2 }],
    ['multi-line text', { body: 'line one\nline two\n', raw: 'no final newline\nhere' }],
    ['blank-ended lines inside a text', { body: 'kept  \n  \nend\n' }],
    ['odd keys', { 'with space': 1, '123': 'n', '': 'empty key' }],
  ];
  it.each(roundTrips)('reads back %s unchanged', (_name, data) => {
    const text = printYamlPlain(data);
    expect(text).not.toMatch(/\s$/);
    expect(dataOf(text)).toEqual(data);
  });
});

describe('serializeFrontmatter', () => {
  // Each text is already in the printer's layout, so writing its own data back
  // against it must change nothing.
  const unchanged: Array<[string, string]> = [
    [
      'comments, quotes and blank lines',
      lines(
        '# Post settings',
        "title: 'Hello there'",
        'subtitle: "Double"',
        'date: 2024-05-01 # publish day',
        '',
        '# grouping',
        'tags:',
        '- a',
        '- b',
      ),
    ],
    ['lists indented under their key', lines('tags:', '  - a', '  - b', 'nested:', '  list:', '    - x')],
    ['flow collections', lines('tags: [a, b]', 'point: {x: 1, y: 2}')],
    ['nested mappings with comments', lines('seo:', '  # shown in search results', '  title: x', '  image:', '    url: /a.png', "    alt: ''")],
    ['literal block scalars', lines('body: |', '  line one', '  line two', 'code: |-', '  no final newline')],
    ['empty values and null spellings', lines('image:', 'cover: ~', 'other: null')],
    ['number formats', lines('price: 1.50', 'hex: 0xff', 'n: -3')],
    ['merge keys and aliases', lines('base: &b', '  layout: post', 'child:', '  <<: *b', '  extra: 1', 'copy: *b')],
    ['a merge at the root', lines('defaults: &d', '  layout: post', '<<: *d', 'title: Hi')],
  ];
  it.each(unchanged)('leaves %s as they were', (_name, text) => {
    expect(serializeFrontmatter(dataOf(text), `${text}\n\n`)).toBe(text);
  });

  const reference = lines(
    '# Post settings',
    "title: 'Hello'",
    'date: 2024-05-01 # publish day',
    'summary: "Short"',
    '',
    '# grouping',
    'tags:',
    '  - a',
    '  - b',
    'seo:',
    '  # shown in search results',
    '  description: old',
  );
  const base = dataOf(reference);
  const edits: Array<[string, FrontmatterData, string]> = [
    [
      'a changed single-quoted string keeps its quotes and the comments around it',
      { ...base, title: 'World' },
      reference.replace("title: 'Hello'", "title: 'World'"),
    ],
    [
      'a changed double-quoted string keeps its quotes',
      { ...base, summary: 'Longer' },
      reference.replace('summary: "Short"', 'summary: "Longer"'),
    ],
    [
      'a quote inside a kept single-quoted style is escaped',
      { ...base, title: "It's" },
      reference.replace("title: 'Hello'", "title: 'It''s'"),
    ],
    [
      'a string that becomes a number loses its quotes',
      { ...base, summary: 3 },
      reference.replace('summary: "Short"', 'summary: 3'),
    ],
    [
      'a trailing comment stays on a changed value',
      { ...base, date: '2024-06-01' },
      reference.replace('date: 2024-05-01 # publish day', 'date: 2024-06-01 # publish day'),
    ],
    [
      'a changed list keeps the comment and blank line before its key',
      { ...base, tags: ['a', 'b', 'c'] },
      reference.replace('  - b', '  - b\n  - c'),
    ],
    [
      'a changed mapping keeps the comment before its first line',
      { ...base, seo: { description: 'new' } },
      reference.replace('description: old', 'description: new'),
    ],
    [
      'removing a key removes exactly its lines',
      { title: 'Hello', date: '2024-05-01', summary: 'Short', seo: base['seo'] },
      lines(
        '# Post settings',
        "title: 'Hello'",
        'date: 2024-05-01 # publish day',
        'summary: "Short"',
        'seo:',
        '  # shown in search results',
        '  description: old',
      ),
    ],
    [
      'an undefined value removes its key',
      { ...base, summary: undefined },
      reference.replace('summary: "Short"\n', ''),
    ],
    [
      'new keys go at the end, changed keys stay in place',
      { draft: true, ...base, title: 'New', author: 'Ann' },
      `${reference.replace("title: 'Hello'", "title: 'New'")}\ndraft: true\nauthor: Ann`,
    ],
  ];
  it.each(edits)('%s', (_name, data, expected) => {
    expect(serializeFrontmatter(data, reference)).toBe(expected);
  });

  const merges: Array<[string, (data: FrontmatterData) => FrontmatterData, string]> = [
    [
      'overriding a merged value adds an own key after the merge',
      (data) => ({ ...data, layout: 'page' }),
      lines('defaults: &d', '  layout: post', '  draft: false', '<<: *d', 'title: Hi', 'layout: page'),
    ],
    [
      'dropping a merged key writes out the rest without the merge',
      ({ draft: _draft, ...data }) => data,
      lines('defaults: &d', '  layout: post', '  draft: false', 'title: Hi', 'layout: post'),
    ],
  ];
  it.each(merges)('%s', (_name, edit, expected) => {
    const text = lines('defaults: &d', '  layout: post', '  draft: false', '<<: *d', 'title: Hi');
    const data = edit(dataOf(text));
    const out = serializeFrontmatter(data, text);
    expect(out).toBe(expected);
    expect(dataOf(out)).toEqual(data);
  });

  it('never writes text that reads back as other data, even under an alias', () => {
    const text = 'a: &x [1, 2]\nb: *x';
    const data = { ...dataOf(text), a: [3] };
    expect(dataOf(serializeFrontmatter(data, text))).toEqual(data);
  });

  const fallbacks: Array<[string, string]> = [
    ['a blank reference', '  \n'],
    ['a reference with a syntax error', 'title: [unclosed\n'],
    ['a list reference', '- a\n- b'],
    ['a scalar reference', 'just words'],
  ];
  it.each(fallbacks)('prints plainly against %s', (_name, text) => {
    const data = { title: 'T', tags: ['x'] };
    expect(serializeFrontmatter(data, text)).toBe(printYamlPlain(data));
  });

  const emptyRoots: Array<[string, string, FrontmatterData, string]> = [
    ['a comment-only reference gains the keys after its comment', '# notes\n', { a: 1 }, '# notes\n\na: 1'],
    ['a null document becomes a mapping', '~\n', { a: 1 }, 'a: 1'],
    ['no data keeps only the comments', '# top\ntitle: x # t\n# end\n', {}, '# end'],
    ['no data and no comments is empty', 'title: x\n', {}, ''],
  ];
  it.each(emptyRoots)('%s', (_name, text, data, expected) => {
    expect(serializeFrontmatter(data, text)).toBe(expected);
  });

  it('removes trailing white space but keeps it inside a block text', () => {
    const data = { body: 'kept  \nend\n', title: 'x' };
    const out = serializeFrontmatter(data, 'title: y   \n\n\n');
    expect(out).not.toMatch(/\s$/);
    expect(out).toMatch(/^title: x$/m);
    expect(dataOf(out)).toEqual(data);
  });
});

describe('serializeFrontmatter on changed lists and mappings', () => {
  // Each row: the frontmatter as written, an edit of its data as the form makes it, and the
  // text expected back: the changed node keeps its flow or block layout and its quoting.
  const cases: Array<[string, string, (data: FrontmatterData) => FrontmatterData, string]> = [
    [
      'a tag added to a quoted flow list',
      'tags: ["webmentions", "astro", "social"]',
      (d) => ({ ...d, tags: ['webmentions', 'astro', 'social', 'indieweb'] }),
      'tags: ["webmentions", "astro", "social", "indieweb"]',
    ],
    [
      'a tag removed from a flow list',
      "tags: ['a', 'b', 'c']",
      (d) => ({ ...d, tags: ['a', 'c'] }),
      "tags: ['a', 'c']",
    ],
    [
      'an edited item keeps its own quotes among plain ones',
      'tags: [astro, "web: mentions", social]',
      (d) => ({ ...d, tags: ['astro', 'web: ments', 'social'] }),
      'tags: [astro, "web: ments", social]',
    ],
    [
      'plain items stay plain, a new item is quoted only where it must be',
      'tags: [astro, social]',
      (d) => ({ ...d, tags: ['astro', 'social', 'true', 'a: b', 'Älplermagronen'] }),
      'tags: [astro, social, "true", "a: b", Älplermagronen]',
    ],
    [
      'mixed quoting gives new items no quotes',
      'tags: ["a", \'b\', c]',
      (d) => ({ ...d, tags: ['a', 'b', 'c', 'd'] }),
      'tags: ["a", \'b\', c, d]',
    ],
    ['an empty flow list gains its first item', 'tags: []', (d) => ({ ...d, tags: ['astro'] }), 'tags: [astro]'],
    ['a flow list emptied', 'tags: ["a"]', (d) => ({ ...d, tags: [] }), 'tags: []'],
    [
      'a flow list with its comment, items reordered',
      'tags: ["b", "a"] # topics\ntitle: x',
      (d) => ({ ...d, tags: ['a', 'b'] }),
      'tags: ["a", "b"] # topics\ntitle: x',
    ],
    [
      'a flow mapping with one value edited',
      'author: {name: Ann, url: "https://ann.example"}',
      (d) => ({ ...d, author: { name: 'Ann Lee', url: 'https://ann.example' } }),
      'author: {name: Ann Lee, url: "https://ann.example"}',
    ],
    [
      'a flow mapping with a key added and one removed',
      'author: {name: Ann, url: "https://ann.example", x: 1}',
      (d) => ({ ...d, author: { name: 'Ann', url: 'https://ann.example', role: 'editor' } }),
      'author: {name: Ann, url: "https://ann.example", role: editor}',
    ],
    [
      'a nested flow mapping',
      'author: {name: Ann, social: {mastodon: "@ann@social.example", site: "https://ann.example"}}',
      (d) => ({ ...d, author: { name: 'Ann', social: { mastodon: '@ann@fosstodon.example', site: 'https://ann.example' } } }),
      'author: {name: Ann, social: {mastodon: "@ann@fosstodon.example", site: "https://ann.example"}}',
    ],
    [
      'a flow list inside a block mapping',
      'seo:\n  title: "T"\n  keywords: ["a", "b"] # shown to search engines',
      (d) => ({ ...d, seo: { title: 'T', keywords: ['a', 'b', 'c'] } }),
      'seo:\n  title: "T"\n  keywords: ["a", "b", "c"] # shown to search engines',
    ],
    [
      'a block list stays a block list, item comments kept',
      'tags:\n  - "a" # first\n  - "b"\n# set by hand\ntitle: x',
      (d) => ({ ...d, tags: ['a', 'b', 'c'] }),
      'tags:\n  - "a" # first\n  - "b"\n  - "c"\n# set by hand\ntitle: x',
    ],
    [
      'a removed block item takes its comment with it',
      'tags:\n  - a # first\n  - b # second\n  - c',
      (d) => ({ ...d, tags: ['a', 'c'] }),
      'tags:\n  - a # first\n  - c',
    ],
    [
      'a block list of flow mappings, one edited',
      'images:\n  - {url: /a.png, alt: "A"}\n  - {url: /b.png, alt: "B"}',
      (d) => ({ ...d, images: [{ url: '/a.png', alt: 'A' }, { url: '/b.png', alt: 'Bee' }] }),
      'images:\n  - {url: /a.png, alt: "A"}\n  - {url: /b.png, alt: "Bee"}',
    ],
    [
      'a list that becomes a mapping is written afresh',
      'tags: [a, b]',
      (d) => ({ ...d, tags: { a: 1 } }),
      'tags:\n  a: 1',
    ],
  ];
  it.each(cases)('%s', (_name, text, edit, expected) => {
    const data = edit(dataOf(text));
    const out = serializeFrontmatter(data, text);
    expect(out).toBe(expected);
    expect(dataOf(out)).toEqual(data);
  });
});

describe('alignItems', () => {
  const cases: Array<[string, unknown[], unknown[], Array<number | null>]> = [
    ['the same list', ['a', 'b'], ['a', 'b'], [0, 1]],
    ['an item added at the end', ['a', 'b'], ['a', 'b', 'c'], [0, 1, null]],
    ['an item added at the front', ['a', 'b'], ['x', 'a', 'b'], [null, 0, 1]],
    ['an item removed', ['a', 'b', 'c'], ['a', 'c'], [0, 2]],
    ['an item edited in place', ['a', 'b', 'c'], ['a', 'x', 'c'], [0, 1, 2]],
    ['two swapped: one keeps its node', ['a', 'b'], ['b', 'a'], [1, null]],
    ['objects compared by value', [{ u: 1 }, { u: 2 }], [{ u: 2 }], [1]],
    ['from nothing', [], ['a'], [null]],
    ['to nothing', ['a'], [], []],
  ];
  it.each(cases)('%s', (_name, old, next, expected) => {
    expect(alignItems(old, next)).toEqual(expected);
  });
});
