// Fails on an import that points the wrong way between the folders of src/. The features build
// on widgets/ and lib/, shell/ wires them together, and nothing imports shell/. Tests may import
// anything. Run from ui/: node scripts/check-imports.mjs
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

// Folder -> the folders it may import from (besides itself). Must stay free of cycles.
export const ALLOWED = {
  lib: [],
  widgets: ['lib'],
  frontmatter: ['widgets', 'lib'],
  editor: ['frontmatter', 'widgets', 'lib'],
  panels: ['widgets', 'lib'],
  sidebar: ['editor', 'frontmatter', 'widgets', 'lib'],
  shell: ['sidebar', 'editor', 'frontmatter', 'panels', 'widgets', 'lib'],
};

// Files directly in src/ (the entry point, the test setup) start everything and may import anything.
const ROOT = '.';

const SPECIFIERS = [
  /\bfrom\s*['"]([^'"]+)['"]/g,
  /\bimport\s*['"]([^'"]+)['"]/g,
  /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g,
  /\bnew URL\(\s*['"]([^'"]+)['"]\s*,\s*import\.meta\.url/g,
];

export function importsOf(text) {
  const found = new Set();
  for (const pattern of SPECIFIERS) for (const match of text.matchAll(pattern)) found.add(match[1]);
  return [...found].filter((specifier) => specifier.startsWith('.'));
}

// The first folder under src/ that a path lies in, or ROOT for a file directly in src/.
function folderOf(src, path) {
  const parts = relative(src, path).split(sep);
  return parts.length === 1 ? ROOT : parts[0];
}

// A cycle among the declared edges, as a list of folders, or null.
export function findCycle(allowed) {
  const state = new Map();
  const visit = (folder, path) => {
    if (state.get(folder) === 'done') return null;
    if (state.get(folder) === 'open') return [...path.slice(path.indexOf(folder)), folder];
    state.set(folder, 'open');
    for (const next of allowed[folder] ?? []) {
      const cycle = visit(next, [...path, folder]);
      if (cycle) return cycle;
    }
    state.set(folder, 'done');
    return null;
  };
  for (const folder of Object.keys(allowed)) {
    const cycle = visit(folder, []);
    if (cycle) return cycle;
  }
  return null;
}

// One message per import that crosses folders against the table.
export function wrongImports(src, files, allowed) {
  const problems = [];
  for (const file of files) {
    if (/\.test\.tsx?$/.test(file)) continue;
    const from = folderOf(src, file);
    if (from === ROOT) continue;
    const shown = relative(dirname(src), file).split(sep).join('/');
    if (!(from in allowed)) {
      problems.push(`${shown}: folder ${from} is not in the table of allowed imports`);
      continue;
    }
    for (const specifier of importsOf(readFileSync(file, 'utf8'))) {
      const target = resolve(dirname(file), specifier);
      const to = relative(src, target).startsWith('..') ? '..' : folderOf(src, target);
      if (to === from || allowed[from].includes(to)) continue;
      problems.push(`${shown}: imports ${specifier}, but ${from} may not depend on ${to}`);
    }
  }
  return problems;
}

function sourceFiles(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx|js|mjs)$/.test(name) ? [path] : [];
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const src = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'src');
  const cycle = findCycle(ALLOWED);
  const problems = cycle ? [`the allowed imports form a cycle: ${cycle.join(' -> ')}`] : [];
  problems.push(...wrongImports(src, sourceFiles(src), ALLOWED));
  for (const problem of problems) console.error(problem);
  process.exit(problems.length === 0 ? 0 : 1);
}
