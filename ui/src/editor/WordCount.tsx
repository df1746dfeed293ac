// The header's word count. Counting never holds up what the writer waits for: a body from outside
// (another entry, a snapshot, a save that took the editor's text) is counted once the page is idle,
// after the editor has built and painted it, and while the writer types, the editor's text is
// counted again once the keys rest. Only this span renders for it.
import { useEffect, useRef, useState } from 'react';
import { whenIdle } from '../lib/yieldToPage';
import type { BodyLink } from './bodyLink';
import { countWords, countWordsInChunks, wordCountLabel } from './wordCount';

export const WORD_COUNT_REST_MS = 250;
// The count of a body from outside waits for an idle moment at most this long.
const COUNT_WAIT_MS = 1000;

type Props = { path: string | null; body: string; link: BodyLink };

export function WordCount({ path, body, link }: Props) {
  // The last count; until the first one the span is empty.
  const [count, setCount] = useState<number | null>(null);
  const shown = useRef({ path, body });
  shown.current = { path, body };

  useEffect(() => whenIdle(() => setCount(countWords(body)), COUNT_WAIT_MS), [body]);

  useEffect(() => {
    let rest: ReturnType<typeof setTimeout> | undefined;
    const recount = () => {
      const source = link.current();
      if (!source || source.path !== shown.current.path) return;
      setCount(countWordsInChunks(source.doc.iter()));
    };
    const stop = link.watch(() => {
      clearTimeout(rest);
      rest = setTimeout(recount, WORD_COUNT_REST_MS);
    });
    return () => {
      clearTimeout(rest);
      stop();
    };
  }, [link]);

  return (
    <span className="word-count" data-testid="word-count">
      {count === null ? '' : wordCountLabel(count)}
    </span>
  );
}
