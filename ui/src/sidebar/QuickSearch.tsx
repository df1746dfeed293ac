// ⌘K / F: jump to an entry by name. The text is the sidebar's query, so the sidebar filters too.
// A site may have ten thousand entries: only the rows in view are built, placed where the
// whole list would put them. A key renders the field alone; the list and the sidebar behind it
// (the whole app's render, its tree and the status scan of what the query opens) follow once the
// key's frame has been painted and the keys rest, as a transition the next key interrupts.
import { File } from 'lucide-react';
import { memo, startTransition, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { choiceCount, choicePlace, listHeight, rowsInView, type PlacedRow } from '../lib/quickSearch';
import { filterByQuery, type ContentCollection } from '../lib/sidebar';
import { Modal } from '../widgets/Modal';
import { afterNextPaint, whenTypingRests } from '../lib/yieldToPage';

type Props = {
  enabled: boolean;
  collections: ContentCollection[];
  // The text the dialog opens with; it then keeps its own and hands it on through onQuery.
  initialQuery: string;
  onQuery: (query: string) => void;
  onChoose: (path: string) => void;
  onClose: () => void;
};

// Rows beyond the visible ones: a few, as each is laid out again at every key.
const OVERSCAN = 100;
const PAGE = 8;
// How long the keys rest before the list and the sidebar take the text (see below).
const QUERY_REST_MS = 40;
const LIST_ID = 'quick-search-list';
const optionId = (choice: number) => `quick-search-option-${choice}`;

// The dialog's frame stays put while its content renders at each key.
export function QuickSearch({ onClose, ...content }: Props) {
  return (
    <Modal title="Search content files" label="Search content files" hideTitle className="quick-search" onClose={onClose}>
      <SearchContent {...content} />
    </Modal>
  );
}

type RehearsalProps = Pick<Props, 'collections'> & { onDone: () => void };

// The dialog's content drawn once, unseen, while the page is idle: the first showing of its
// fonts, sizes and rows costs several times what later ones do (font lookups, first layout and
// raster of its text, the first run of its code), and that cost would otherwise land on the
// first Ctrl+K.
export function QuickSearchRehearsal({ collections, onDone }: RehearsalProps) {
  useEffect(() => afterNextPaint(onDone), [onDone]);
  return (
    <div className="modal quick-search quick-search--rehearsal" aria-hidden inert>
      <SearchContent enabled collections={collections} initialQuery="" onQuery={ignoreQuery} onChoose={ignoreQuery} />
    </div>
  );
}

const ignoreQuery = () => undefined;

function SearchContent({ enabled, collections, initialQuery, onQuery, onChoose }: Omit<Props, 'onClose'>) {
  const [query, setQuery] = useState(initialQuery);
  // The list follows the field a step behind: a key paints the field at once, and the list's
  // new rows (new names to lay out) come with the sidebar's, below.
  const [listQuery, setListQuery] = useState(initialQuery);
  const groups = useMemo(() => filterByQuery(collections, listQuery), [collections, listQuery]);
  const choices = useMemo(() => choiceCount(groups), [groups]);
  const [choice, setChoice] = useState(0);
  const [scrollTop, setScrollTop] = useState(0);
  // The list's default sizes (24rem high), so that the measuring below usually changes nothing
  // and the dialog opens in one render.
  const [viewHeight, setViewHeight] = useState(384);
  // Rows do not wrap, so one measured heading and one measured file give every row's height.
  const [heights, setHeights] = useState({ heading: 23, file: 40 });
  const listRef = useRef<HTMLDivElement>(null);
  const rows = useMemo(
    () => rowsInView(groups, heights, scrollTop - OVERSCAN, scrollTop + viewHeight + OVERSCAN),
    [groups, heights, scrollTop, viewHeight],
  );
  const chosen = Math.min(choice, Math.max(choices - 1, 0));

  // Measured once each, after a frame has been painted: the page is laid out then, so reading a
  // size costs nothing, where before the first paint it would lay the whole page out an extra
  // time on the way to showing the dialog.
  const measured = useRef({ heading: false, file: false, view: false });
  useEffect(() => {
    const done = measured.current;
    if (done.heading && done.file && done.view) return undefined;
    return afterNextPaint(() => measure(listRef.current, done));
  });
  const measure = (list: HTMLDivElement | null, done: typeof measured.current) => {
    if (!list) return;
    if (!done.view && list.clientHeight > 0) {
      done.view = true;
      setViewHeight(list.clientHeight);
    }
    const heading = done.heading ? 0 : (list.querySelector<HTMLElement>('.quick-search__heading')?.offsetHeight ?? 0);
    const file = done.file ? 0 : (list.querySelector<HTMLElement>('.quick-search__item')?.offsetHeight ?? 0);
    if (heading > 0) done.heading = true;
    if (file > 0) done.file = true;
    setHeights((current) => {
      const next = { heading: heading || current.heading, file: file || current.file };
      return next.heading === current.heading && next.file === current.file ? current : next;
    });
  };

  const typed = (text: string) => {
    setQuery(text);
    setChoice(0);
    // Only when scrolled: writing scrollTop lays the page out first, in the key's own task.
    if (listRef.current && scrollTop !== 0) listRef.current.scrollTop = 0;
  };
  // The list and the sidebar take the text after the frame that shows the key, together (the
  // list never shows what the sidebar behind it does not): their rebuild (new rows to lay out,
  // thousands in the sidebar) would otherwise hold that frame back. They wait, too, until the
  // keys rest a moment: a rebuild that the next key interrupts is wasted, and the slice of it
  // already queued when that key comes runs right after the key's frame, ahead of everything
  // the key set off. It is a transition, so a key typed during it goes first and its text takes
  // the place of this one.
  const handedOn = useRef(initialQuery);
  useEffect(() => {
    if (query === handedOn.current) return undefined;
    const handOn = () => {
      handedOn.current = query;
      startTransition(() => {
        setListQuery(query);
        onQuery(query);
      });
    };
    let stopWaiting = () => {};
    const stopPaint = afterNextPaint(() => (stopWaiting = whenTypingRests(handOn, QUERY_REST_MS)));
    return () => {
      stopPaint();
      stopWaiting();
    };
  }, [query, onQuery]);

  // Keeps the chosen row in view as the keyboard moves it.
  const reveal = (nextChoice: number) => {
    const list = listRef.current;
    const place = choicePlace(groups, heights, nextChoice);
    if (!list || !place) return;
    if (place.revealTop < list.scrollTop) list.scrollTop = place.revealTop;
    else if (place.bottom > list.scrollTop + list.clientHeight) list.scrollTop = place.bottom - list.clientHeight;
  };

  const move = (nextChoice: number) => {
    setChoice(nextChoice);
    reveal(nextChoice);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const steps: Record<string, number> = { ArrowDown: 1, ArrowUp: -1, PageDown: PAGE, PageUp: -PAGE };
    const step = steps[event.key];
    if (step !== undefined) {
      if (choices === 0) return;
      event.preventDefault();
      // Arrows wrap around the ends; pages stop at them.
      const next = Math.abs(step) === 1 ? (chosen + step + choices) % choices : Math.min(Math.max(chosen + step, 0), choices - 1);
      move(next);
    } else if (event.key === 'Enter' && !event.nativeEvent.isComposing) {
      // What the field says, even before the list has caught up with it.
      const current = listQuery === query ? groups : filterByQuery(collections, query);
      const place = choicePlace(current, heights, chosen);
      if (!place) return;
      event.preventDefault();
      onChoose(place.file.path);
    }
  };

  const trimmed = listQuery.trim();
  return (
    <>
      <input
        className="quick-search__input"
        value={query}
        onChange={(event) => typed(event.target.value)}
        onKeyDown={onKeyDown}
        disabled={!enabled}
        placeholder={enabled ? 'Search files…' : 'Open a project to search…'}
        role="combobox"
        aria-expanded
        aria-controls={LIST_ID}
        aria-autocomplete="list"
        aria-activedescendant={choices > 0 ? optionId(chosen) : undefined}
        autoComplete="off"
        spellCheck={false}
      />
      <div
        className="quick-search__list"
        id={LIST_ID}
        role="listbox"
        aria-label="Content files"
        ref={listRef}
        onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}
      >
        {groups.length === 0 && (
          <p className="quick-search__empty">
            {trimmed !== '' ? `No matches for "${trimmed}".` : 'No files in this project.'}
          </p>
        )}
        <ResultRows height={listHeight(groups, heights)} rows={rows} chosen={chosen} onHover={setChoice} onChoose={onChoose} />
      </div>
    </>
  );
}

type ResultRowsProps = {
  height: number;
  rows: PlacedRow[];
  chosen: number;
  onHover: (choice: number) => void;
  onChoose: (path: string) => void;
};

// Apart from the field, so that a key, which changes the field's text and not yet the list,
// renders the field alone.
const ResultRows = memo(function ResultRows({ height, rows, chosen, onHover, onChoose }: ResultRowsProps) {
  return (
    <div className="quick-search__rows" style={{ height }}>
      {rows.map((row, slot) => {
        const top = row.top;
        // Rows are keyed by their slot in view: a key or a scroll that brings other files
        // rewrites the rows' text rather than building new rows.
        if (row.kind === 'heading') {
          // The attribute is the one the group headings have always carried; tests find them by it.
          return (
            <div key={`heading:${slot}`} className="quick-search__heading" cmdk-group-heading="" role="presentation" style={{ top }}>
              {row.name}
            </div>
          );
        }
        const selected = row.choice === chosen;
        return (
          <div
            key={`file:${slot}`}
            id={optionId(row.choice)}
            className="quick-search__item"
            role="option"
            aria-selected={selected}
            data-selected={selected}
            style={{ top }}
            onMouseMove={() => row.choice !== chosen && onHover(row.choice)}
            onClick={() => onChoose(row.file.path)}
          >
            <File size={14} aria-hidden />
            <span className="quick-search__text">
              <span className="quick-search__name">{row.file.name}</span>
              <span className="quick-search__path">{row.file.path}</span>
            </span>
          </div>
        );
      })}
    </div>
  );
});
