// Frontmatter's YAML side (lib/frontmatter and the `yaml` package) loads when first needed, not
// with the first screen. Code that parses or prints frontmatter runs only after one of the ways
// in (opening an entry, a publish check, a scan) has awaited loadFrontmatterCodec.
type Codec = typeof import('./frontmatter');

let codec: Codec | null = null;

export async function loadFrontmatterCodec(): Promise<Codec> {
  codec ??= await import('./frontmatter');
  return codec;
}

export function frontmatterCodec(): Codec {
  if (!codec) throw new Error('Frontmatter code used before it was loaded.');
  return codec;
}
