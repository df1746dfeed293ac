// The right end of the header: where the open entry stands in its save cycle.
import { useEffect, useState } from 'react';
import { saveStatusText } from './saveStatus';

const TICK_MS = 10_000;

type Props = {
  saveError: string | null;
  saving: boolean;
  autosavePending: boolean;
  dirty: boolean;
  lastSavedAt: number | null;
  onRetry: () => void;
};

export function SaveStatus(props: Props) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const ticker = setInterval(() => setNow(Date.now()), TICK_MS);
    return () => clearInterval(ticker);
  }, []);
  // Every state change re-renders with the current time as well.
  const status = saveStatusText(props, Math.max(now, Date.now()));
  if (status.kind === 'error') {
    return (
      <button type="button" className="save-status save-status--error no-drag" title="Autosave" onClick={props.onRetry}>
        {status.text}
      </button>
    );
  }
  return (
    <span className="save-status" title="Autosave" data-testid="save-status">
      {status.text}
    </span>
  );
}
