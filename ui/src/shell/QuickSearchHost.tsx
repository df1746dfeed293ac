// Where the quick search lives while it is open. It keeps its own open state, so Ctrl+K renders
// this host and the dialog, not the whole app (a site of ten thousand entries makes that render
// the slowest part of opening). The app reaches it through the handle.
import { memo, useCallback, useImperativeHandle, useState, type Ref } from 'react';
import type { ContentCollection } from '../lib/sidebar';
import { QuickSearch } from './lazyPanels';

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
  const close = useCallback(() => {
    setOpen(false);
    onClosed();
  }, [onClosed]);
  useImperativeHandle(
    handle,
    () => ({
      open: () => setOpen(true),
      toggle: () => (open ? close() : setOpen(true)),
    }),
    [open, close],
  );
  if (!open) return null;
  return (
    <QuickSearch
      enabled={enabled}
      collections={collections}
      initialQuery={query}
      onQuery={onQuery}
      onChoose={(path) => {
        close();
        onChoose(path);
      }}
      onClose={close}
    />
  );
});
