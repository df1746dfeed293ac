// Where the quick search lives while it is open. It keeps its own open state, so Ctrl+K renders
// this host and the dialog, not the whole app (a site of ten thousand entries makes that render
// the slowest part of opening). The app reaches it through the handle. Once per page, when a
// project's entries are listed and the page is idle, it draws the dialog's content unseen, so
// that the first Ctrl+K costs what every later one does.
import { memo, useCallback, useEffect, useImperativeHandle, useState, type Ref } from 'react';
import type { ContentCollection } from '../lib/sidebar';
import { whenIdle } from '../lib/yieldToPage';
import { QuickSearch, QuickSearchRehearsal } from './lazyPanels';

const REHEARSAL_WAIT_MS = 3000;
let rehearsed = false;

export type QuickSearchHandle = {
  open: () => void;
  toggle: () => void;
};

type Props = {
  handle: Ref<QuickSearchHandle>;
  enabled: boolean;
  collections: ContentCollection[];
  query: string;
  onQuery: (query: string) => void;
  onChoose: (path: string) => void;
  // After the dialog closed, however it closed.
  onClosed: () => void;
};

export const QuickSearchHost = memo(function QuickSearchHost({ handle, enabled, collections, query, onQuery, onChoose, onClosed }: Props) {
  const [open, setOpen] = useState(false);
  const [rehearsing, setRehearsing] = useState(false);
  const rehearsalDone = useCallback(() => {
    rehearsed = true;
    setRehearsing(false);
  }, []);
  useEffect(() => {
    if (rehearsed || collections.length === 0) return undefined;
    return whenIdle(() => setRehearsing(true), REHEARSAL_WAIT_MS);
  }, [collections]);
  const close = useCallback(() => {
    setOpen(false);
    onClosed();
  }, [onClosed]);
  const choose = useCallback(
    (path: string) => {
      close();
      onChoose(path);
    },
    [close, onChoose],
  );
  useImperativeHandle(
    handle,
    () => ({
      open: () => setOpen(true),
      toggle: () => (open ? close() : setOpen(true)),
    }),
    [open, close],
  );
  if (!open) return rehearsing && !rehearsed ? <QuickSearchRehearsal collections={collections} onDone={rehearsalDone} /> : null;
  return (
    <QuickSearch
      enabled={enabled}
      collections={collections}
      initialQuery={query}
      onQuery={onQuery}
      onChoose={choose}
      onClose={close}
    />
  );
});
