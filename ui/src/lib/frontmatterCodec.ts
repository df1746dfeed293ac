// Frontmatter's YAML side (lib/frontmatter and the `yaml` package) loads when first needed, not
// with the first screen. Code that parses or prints frontmatter runs only after one of the ways
// in (opening an entry, a publish check, a scan) has awaited loadFrontmatterCodec.
import { loadOnce } from './loadOnce';

type Codec = typeof import('./frontmatter');

const codec = loadOnce<Codec>(() => import('./frontmatter'));

export const loadFrontmatterCodec = codec.load;

export function frontmatterCodec(): Codec {
  const loaded = codec.loaded();
  if (!loaded) throw new Error('Frontmatter code used before it was loaded.');
  return loaded;
}
