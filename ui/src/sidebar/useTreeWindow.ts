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

const ROW_SELECTOR = ':scope > .tree__collection > .tree__row, .tree__folder > .tree__row, .entry[data-path]';

// Which height a row element gives: a collection's row, a folder's row or an entry.
function rowOf(element: HTMLElement): [Kind, string | undefined] {
  if (element.classList.contains('entry')) return ['entry', element.dataset.path];
  const parent = element.parentElement;
  if (parent?.classList.contains('tree__folder')) return ['folder', parent.dataset.folder];
  return ['collection', parent?.dataset.collection];
}

function shortest(heights: Map<string, number>, fallback: number): number {
  let least = Infinity;
  heights.forEach((height) => {
    least = Math.min(least, height);
  });
  return least === Infinity ? fallback : least;
}

// The height of a row of each kind not measured yet: the shortest measured, or the first guess.
function typicalHeights(known: Record<Kind, Map<string, number>>): Record<Kind, number> {
  return {
    collection: shortest(known.collection, FIRST_GUESS.collection),
    folder: shortest(known.folder, FIRST_GUESS.folder),
    entry: shortest(known.entry, FIRST_GUESS.entry),
  };
}

export function useTreeWindow() {
  const treeRef = useRef<HTMLDivElement>(null);
  const known = useRef<Record<Kind, Map<string, number>>>({ collection: new Map(), folder: new Map(), entry: new Map() });
  const [measuredTimes, setMeasuredTimes] = useState(0);
  const [view, setView] = useState({ step: 0, height: typeof window === 'undefined' ? 800 : window.innerHeight });

  // Rows just built may be taller or shorter than guessed. A resize observer reports their
  // heights once laid out, so measuring never forces a layout of its own.
  const observed = useRef(new Set<HTMLElement>());
  const observer = useRef<ResizeObserver | null>(null);
  useLayoutEffect(() => {
    const resized = new ResizeObserver((entries) => {
      let changed = false;
      // The heights the rows were laid out with: the typical ones as the last render took them.
      const laidOut = typicalHeights(known.current);
      for (const entry of entries) {
        const element = entry.target as HTMLElement;
        const height = entry.borderBoxSize[0]?.blockSize ?? element.getBoundingClientRect().height;
        const [kind, key] = rowOf(element);
        if (key === undefined || height <= 0) continue;
        const sizes = known.current[kind];
        const recorded = sizes.get(key);
        if (recorded !== undefined && Math.abs(recorded - height) < 0.5) continue;
        sizes.set(key, height);
        // A row first measured at the height it was laid out with (the typical one, which it does
        // not lower) is noted without laying the tree out again: after a key in the quick search,
        // most new rows are.
        if (recorded !== undefined || Math.abs(laidOut[kind] - height) >= 0.5) changed = true;
      }
      if (changed) setMeasuredTimes((n) => n + 1);
    });
    observer.current = resized;
    const watched = observed.current;
    return () => {
      resized.disconnect();
      watched.clear();
    };
  }, []);
  useLayoutEffect(() => {
    const tree = treeRef.current;
    const resized = observer.current;
    if (!tree || !resized) return;
    for (const element of observed.current) {
      if (element.isConnected) continue;
      resized.unobserve(element);
      observed.current.delete(element);
    }
    tree.querySelectorAll<HTMLElement>(ROW_SELECTOR).forEach((element) => {
      if (observed.current.has(element)) return;
      observed.current.add(element);
      resized.observe(element);
    });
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
  const typical = typicalHeights(sizes);
  const heights: TreeHeights = {
    collection: (name) => sizes.collection.get(name) ?? typical.collection,
    folder: (path) => sizes.folder.get(path) ?? typical.folder,
    entry: (path) => sizes.entry.get(path) ?? typical.entry,
  };
  const top = view.step * STEP;
  const span: Span = { top: top - OVERSCAN, bottom: top + STEP + view.height + OVERSCAN };
  return { treeRef, span, heights, measuredTimes };
}
