// Names the writer types, made safe for files and folders.

// Tag, variant and entry slugs: "Über Café" becomes "uber-cafe"; nothing usable becomes "tag".
export function slugify(text: string): string {
  const slug = text
    .trim()
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return slug === '' ? 'tag' : slug;
}

// A collection folder name: lower-case letters, digits, "-" and "_"; may end up empty.
export function normalizeCollectionName(text: string): string {
  return text
    .trim()
    .toLowerCase()
    .replace(/\s+/g, '-')
    .replace(/[^a-z0-9_-]/g, '')
    .replace(/^[-_]+|[-_]+$/g, '');
}

// New entries follow the collection's habit: ".mdx" only when MDX entries outnumber Markdown.
export function newEntryExtension(paths: string[]): '.md' | '.mdx' {
  let mdx = 0;
  let md = 0;
  for (const path of paths) {
    const lower = path.toLowerCase();
    if (lower.endsWith('.mdx')) mdx += 1;
    else if (lower.endsWith('.md')) md += 1;
  }
  return mdx > md ? '.mdx' : '.md';
}
