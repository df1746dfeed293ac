// Unit tests call the frontmatter rules directly; the app loads their YAML side first, so do they.
import { loadFrontmatterCodec } from './lib/frontmatterCodec';

await loadFrontmatterCodec();
