// The part of the tree worth building, and the heights of its rows. The sidebar's body scrolls;
// rows within OVERSCAN pixels of what it shows are built. Row heights are measured once built
// (long names wrap), and rows never built are taken to be as tall as the shortest of their kind.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { RowHeights, Span } from '../lib/treeWindow';

const OVERSCAN = 800;
// The window moves in steps, so scrolling rebuilds the rows a few times a screen, not per event.
const STEP = 200;
const FIRST_GUESS = { collection: 32, folder: 28, entry: 28 };

type Kind = keyof typeof FIRST_GUESS;
export type TreeHeights = RowHeights & { collection: (name: string) => number };

function measureRows(tree: HTMLElement, known: Record<Kind, Map<string, number>>): boolean {
  let changed = false;
  const note = (kind: Kind, key: string | undefined, element: Element) => {
    const height = element.getBoundingClientRect().height;
    if (key === undefined || height <= 0 || Math.abs((known[kind].get(key) ?? -1) - height) < 0.5) return;
    known[kind].set(key, height);
    changed = true;
  };
  tree.querySelectorAll<HTMLElement>(':scope > .tree__collection > .tree__row').forEach((row) =>
    note('collection', row.parentElement?.dataset.collection, row),
  );
  tree.querySelectorAll<HTMLElement>('.tree__folder > .tree__row').forEach((row) =>
    note('folder', row.parentElement?.dataset.folder, row),
  );
  tree.querySelectorAll<HTMLElement>('.entry[data-path]').forEach((row) => note('entry', row.dataset.path, row));
  return changed;
}

function shortest(heights: Map<string, number>, fallback: number): number {
  let least = Infinity;
  heights.forEach((height) => {
    least = Math.min(least, height);
  });
  return least === Infinity ? fallback : least;
}

export function useTreeWindow() {
  const treeRef = useRef<HTMLDivElement>(null);
  const known = useRef<Record<Kind, Map<string, number>>>({ collection: new Map(), folder: new Map(), entry: new Map() });
  const [measuredTimes, setMeasuredTimes] = useState(0);
  const [view, setView] = useState({ step: 0, height: typeof window === 'undefined' ? 800 : window.innerHeight });

  // After every render: rows just built may be taller or shorter than guessed.
  useLayoutEffect(() => {
    if (treeRef.current && measureRows(treeRef.current, known.current)) setMeasuredTimes((n) => n + 1);
  });

  useEffect(() => {
    const tree = treeRef.current;
    const scroller = tree?.closest<HTMLElement>('.sidebar__body');
    if (!tree || !scroller) return undefined;
    const update = () => {
      const treeTop = tree.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
      const step = Math.floor((scroller.scrollTop - treeTop) / STEP);
      const height = scroller.clientHeight;
      setView((current) => (current.step === step && current.height === height ? current : { step, height }));
    };
    update();
    scroller.addEventListener('scroll', update, { passive: true });
    const resized = new ResizeObserver(update);
    resized.observe(scroller);
    return () => {
      scroller.removeEventListener('scroll', update);
      resized.disconnect();
    };
  }, []);

  const sizes = known.current;
  const typical = {
    collection: shortest(sizes.collection, FIRST_GUESS.collection),
    folder: shortest(sizes.folder, FIRST_GUESS.folder),
    entry: shortest(sizes.entry, FIRST_GUESS.entry),
  };
  const heights: TreeHeights = {
    collection: (name) => sizes.collection.get(name) ?? typical.collection,
    folder: (path) => sizes.folder.get(path) ?? typical.folder,
    entry: (path) => sizes.entry.get(path) ?? typical.entry,
  };
  const top = view.step * STEP;
  const span: Span = { top: top - OVERSCAN, bottom: top + STEP + view.height + OVERSCAN };
  return { treeRef, span, heights, measuredTimes };
}
