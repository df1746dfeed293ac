// Measures a copy of the program taken once at start, so a rebuild of the shared build folder
// during the bench neither mixes two builds in one table nor catches a binary half linked.
// Imported for its effect before e2e/support/app.mjs, which reads TESSALINE_BIN when it loads;
// synchronous for that reason.
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const source = process.env.TESSALINE_BIN ?? path.join(repoRoot, 'build', 'bin', 'tessaline');
const folder = mkdtempSync(path.join(tmpdir(), 'tessaline-bench-bin-'));
process.on('exit', () => rmSync(folder, { recursive: true, force: true }));
const copy = path.join(folder, 'tessaline');
try {
  copyFileSync(source, copy);
} catch (err) {
  console.error(`bench-ui: harness error: cannot copy the program ${source}: ${err.message}`);
  process.exit(1);
}
process.env.TESSALINE_BIN = copy;
