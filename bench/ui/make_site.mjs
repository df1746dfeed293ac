// Writes a generated Astro site for the interface benchmark: collections of small entries in
// nested folders, mostly non-ASCII prose, a schema with a required field that a tenth of the
// entries leave empty, and long entries in a collection that sorts first. The same seed gives
// the same bytes.
// Run alone: node bench/ui/make_site.mjs <folder> [entries] [seed]
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// "a-long" sorts before every other collection, so its rows are the first once it is opened.
export const LONG_COLLECTION = 'a-long';
// Names hold "letters" often enough for a quick search to have many matches.
export const NAME_QUERY = 'letter';

const WORDS = [
  'déjà', 'naïve', 'façade', 'straße', 'grüße', 'über', 'mañana', 'niño', 'são', 'københavn',
  'smörgåsbord', 'łódź', 'dvořák', 'αλφάβητο', 'λόγος', 'θάλασσα', 'москва', 'книга', 'письмо',
  '東京', '日本語', '漢字', 'ひらがな', '한국어', 'café', 'crème', 'œuvre', 'ærø', 'letters',
  'fjord', 'meadow', 'lantern', 'harbour', 'garden', 'winter', 'ledger', 'compass', 'ember',
];
const EMOJI = ['🌊', '📚', '✨', '🍵', '🚲'];
const TAGS = ['voyage', 'écriture', 'музыка', 'φύση', '料理', 'garden', 'letters', 'ночь'];

// A small linear congruential generator: the same numbers for the same seed everywhere.
export function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const pick = (random, list) => list[Math.floor(random() * list.length)];

function sentence(random, markup) {
  const count = 6 + Math.floor(random() * 8);
  const words = Array.from({ length: count }, () => pick(random, WORDS));
  if (markup) {
    const style = random();
    if (style < 0.12) words[2] = `**${words[2]}**`;
    else if (style < 0.24) words[3] = `*${words[3]}*`;
    else if (style < 0.32) words[1] = `[${words[1]}](https://example.org/${Math.floor(random() * 1000)})`;
    else if (style < 0.4) words[4] = `\`${words[4]}\``;
    else if (style < 0.45) words.push(pick(random, EMOJI));
  }
  const text = words.join(' ');
  return `${text[0].toUpperCase()}${text.slice(1)}.`;
}

function yamlString(text) {
  return JSON.stringify(text);
}

function smallEntry(random, index) {
  const title = `${sentence(random, false).slice(0, -1)} ${index}`;
  const month = String(1 + Math.floor(random() * 12)).padStart(2, '0');
  const day = String(1 + Math.floor(random() * 28)).padStart(2, '0');
  const tags = [pick(random, TAGS), pick(random, TAGS)];
  const lines = ['---', `title: ${yamlString(title)}`, `date: 2024-${month}-${day}`];
  // The schema requires a summary; a tenth of the entries leave it out.
  if (random() >= 0.1) lines.push(`summary: ${yamlString(sentence(random, false))}`);
  lines.push(`draft: ${random() < 0.2}`, `tags: [${tags.map(yamlString).join(', ')}]`, '---', '');
  const paragraphs = 2 + Math.floor(random() * 3);
  for (let i = 0; i < paragraphs; i++) {
    lines.push(Array.from({ length: 2 + Math.floor(random() * 3) }, () => sentence(random, true)).join(' '), '');
  }
  return lines.join('\n');
}

// Folders two to four levels below the collection, enough of them for about twenty entries each.
function folders(random, collection, count) {
  const made = [];
  for (let i = 0; i < Math.max(1, Math.ceil(count / 20)); i++) {
    const depth = 2 + Math.floor(random() * 3);
    const pieces = [String(2019 + Math.floor(random() * 6))];
    while (pieces.length < depth) pieces.push(`${pick(random, WORDS)}-${Math.floor(random() * 10)}`);
    made.push(`${collection}/${pieces.join('/')}`);
  }
  return made;
}

/** The first body line of a long entry: plain text, found in the editor once it shows. */
export function longEntryFirstLine(lines) {
  return `Première ligne — начало длинной записи ${lines} 🌊`;
}

/** A long entry of about `lines` lines: headings, paragraphs, lists, emphasis, links, code. */
export function longEntryText(lines) {
  const random = generator(lines);
  const out = ['---', `title: ${yamlString(`Долгая запись ${lines}`)}`, 'date: 2024-05-01', 'summary: "Λόγος."', 'draft: false', 'tags: ["letters"]', '---', '', longEntryFirstLine(lines), ''];
  let section = 0;
  while (out.length < lines) {
    section += 1;
    out.push(`## ${section}. ${pick(random, WORDS)} — ${pick(random, WORDS)}`, '');
    for (let paragraph = 0; paragraph < 3; paragraph++) {
      const length = 2 + Math.floor(random() * 4);
      for (let i = 0; i < length; i++) out.push(sentence(random, true));
      out.push('');
    }
    if (section % 3 === 0) {
      for (let i = 0; i < 4; i++) out.push(`- ${sentence(random, true)}`);
      out.push('');
    }
  }
  return `${out.slice(0, lines).join('\n')}\n`;
}

export function longEntryPath(lines) {
  return `${LONG_COLLECTION}/long-${lines}.md`;
}

const SCHEMA = {
  type: 'object',
  properties: {
    title: { type: 'string' },
    date: { type: 'string', format: 'date' },
    summary: { type: 'string' },
    draft: { type: 'boolean' },
    tags: { type: 'array', items: { type: 'string' } },
  },
  required: ['title', 'summary'],
};

async function writeFiles(files) {
  // A few hundred writes at once: quick, and well under the descriptor limit.
  for (let i = 0; i < files.length; i += 256) {
    await Promise.all(files.slice(i, i + 256).map(async ([file, text]) => {
      await mkdir(path.dirname(file), { recursive: true });
      await writeFile(file, text);
    }));
  }
}

/**
 * Writes the site into `root` (an empty folder). `collections` maps a collection's name to its
 * number of entries; `longLines` lists the long entries' sizes in lines. Answers what it wrote.
 */
export async function writeSite(root, { seed, collections, longLines = [] }) {
  const random = generator(seed);
  const content = path.join(root, 'src', 'content');
  const files = [];
  const schema = {};
  let index = 0;
  for (const [collection, count] of Object.entries(collections)) {
    schema[collection] = SCHEMA;
    const places = folders(random, collection, count);
    for (let i = 0; i < count; i++) {
      index += 1;
      const name = `${pick(random, WORDS)}-${pick(random, WORDS)}-${index}.${random() < 0.1 ? 'mdx' : 'md'}`;
      files.push([path.join(content, pick(random, places), name), smallEntry(random, index)]);
    }
  }
  if (longLines.length > 0) schema[LONG_COLLECTION] = SCHEMA;
  for (const lines of longLines) files.push([path.join(content, longEntryPath(lines)), longEntryText(lines)]);
  files.push(
    [path.join(root, '.tessaline', 'frontmatter.schema.json'), `${JSON.stringify(schema, null, 2)}\n`],
    [path.join(root, 'package.json'), `${JSON.stringify({ name: 'bench-site', private: true, type: 'module', dependencies: { astro: '^5.0.0' } }, null, 2)}\n`],
    [path.join(root, 'astro.config.mjs'), "import { defineConfig } from 'astro/config';\n\nexport default defineConfig({});\n"],
  );
  await writeFiles(files);
  return { root, entries: index + longLines.length };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [folder, entries = '10000', seed = '1'] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: node bench/ui/make_site.mjs <folder> [entries] [seed]');
    process.exit(2);
  }
  const site = await writeSite(folder, { seed: Number(seed), collections: { blog: Number(entries) }, longLines: [1000, 10000, 100000] });
  console.log(`${site.entries} entries in ${folder}`);
}
