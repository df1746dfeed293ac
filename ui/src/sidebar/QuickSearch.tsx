// ⌘K / F: jump to an entry by name. The text is the sidebar's query, so the sidebar filters too.
// A site may have ten thousand entries: only the rows in view are built, placed where the
// whole list would put them.
import { File } from 'lucide-react';
import { useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { rowOffsets, rowOfChoice, rowsInView, searchRows } from '../lib/quickSearch';
import type { ContentCollection } from '../lib/sidebar';
import { Modal } from '../shell/Modal';

type Props = {
  enabled: boolean;
  collections: ContentCollection[];
  query: string;
  onQuery: (query: string) => void;
  onChoose: (path: string) => void;
  onClose: () => void;
};

const OVERSCAN = 300;
const PAGE = 8;
const LIST_ID = 'quick-search-list';
const optionId = (choice: number) => `quick-search-option-${choice}`;

export function QuickSearch({ enabled, collections, query, onQuery, onChoose, onClose }: Props) {
  const rows = useMemo(() => searchRows(collections, query), [collections, query]);
  const choices = useMemo(() => rows.reduce((count, row) => count + (row.kind === 'file' ? 1 : 0), 0), [rows]);
  const [choice, setChoice] = useState(0);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewHeight, setViewHeight] = useState(400);
  // Rows do not wrap, so one measured heading and one measured file give every row's height.
  const [heights, setHeights] = useState({ heading: 26, file: 44 });
  const listRef = useRef<HTMLDivElement>(null);
  const offsets = useMemo(() => rowOffsets(rows, heights), [rows, heights]);
  const span = rowsInView(offsets, scrollTop - OVERSCAN, scrollTop + viewHeight + OVERSCAN);
  const chosen = Math.min(choice, Math.max(choices - 1, 0));

  // Measured once each (reading a size lays the page out, which a keystroke should not pay for).
  const measured = useRef({ heading: false, file: false, view: false });
  useLayoutEffect(() => {
    const list = listRef.current;
    const done = measured.current;
    if (!list || (done.heading && done.file && done.view)) return;
    if (!done.view && list.clientHeight > 0) {
      done.view = true;
      setViewHeight(list.clientHeight);
    }
    const heading = done.heading ? 0 : (list.querySelector<HTMLElement>('.quick-search__heading')?.offsetHeight ?? 0);
    const file = done.file ? 0 : (list.querySelector<HTMLElement>('.quick-search__item')?.offsetHeight ?? 0);
    if (heading > 0) done.heading = true;
    if (file > 0) done.file = true;
    if (heading > 0 || file > 0) setHeights((current) => ({ heading: heading || current.heading, file: file || current.file }));
  });

  // Keeps the chosen row in view as the keyboard moves it.
  const reveal = (nextChoice: number) => {
    const list = listRef.current;
    const row = rowOfChoice(rows, nextChoice);
    if (!list || row < 0) return;
    const top = offsets[row] as number;
    const bottom = offsets[row + 1] as number;
    // The collection's heading comes into view with its first file.
    const wantedTop = row > 0 && rows[row - 1]?.kind === 'heading' ? (offsets[row - 1] as number) : top;
    if (wantedTop < list.scrollTop) list.scrollTop = wantedTop;
    else if (bottom > list.scrollTop + list.clientHeight) list.scrollTop = bottom - list.clientHeight;
  };

  const move = (nextChoice: number) => {
    setChoice(nextChoice);
    reveal(nextChoice);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (choices === 0) return;
    const steps: Record<string, number> = { ArrowDown: 1, ArrowUp: -1, PageDown: PAGE, PageUp: -PAGE };
    const step = steps[event.key];
    if (step !== undefined) {
      event.preventDefault();
      // Arrows wrap around the ends; pages stop at them.
      const next = Math.abs(step) === 1 ? (chosen + step + choices) % choices : Math.min(Math.max(chosen + step, 0), choices - 1);
      move(next);
    } else if (event.key === 'Enter' && !event.nativeEvent.isComposing) {
      const row = rows[rowOfChoice(rows, chosen)];
      if (row?.kind !== 'file') return;
      event.preventDefault();
      onChoose(row.file.path);
    }
  };

  const trimmed = query.trim();
  return (
    <Modal title="Search content files" label="Search content files" hideTitle className="quick-search" onClose={onClose}>
      <input
        className="quick-search__input"
        value={query}
        onChange={(event) => {
          onQuery(event.target.value);
          setChoice(0);
          if (listRef.current) listRef.current.scrollTop = 0;
        }}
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
        {rows.length === 0 && (
          <p className="quick-search__empty">
            {trimmed !== '' ? `No matches for "${trimmed}".` : 'No files in this project.'}
          </p>
        )}
        <div className="quick-search__rows" style={{ height: offsets[rows.length] }}>
          {rows.slice(span.first, span.last + 1).map((row, index) => {
            const top = offsets[span.first + index];
            if (row.kind === 'heading') {
              // The attribute is the one the group headings have always carried; tests find them by it.
              return (
                <div key={`heading:${row.name}`} className="quick-search__heading" cmdk-group-heading="" role="presentation" style={{ top }}>
                  {row.name}
                </div>
              );
            }
            const selected = row.choice === chosen;
            return (
              <div
                key={row.file.path}
                id={optionId(row.choice)}
                className="quick-search__item"
                role="option"
                aria-selected={selected}
                data-selected={selected}
                style={{ top }}
                onMouseMove={() => row.choice !== chosen && setChoice(row.choice)}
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
      </div>
    </Modal>
  );
}
