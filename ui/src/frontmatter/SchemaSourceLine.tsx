// The line under the form's heading: where the collection's fields come from, and the way to
// read them again from the site's own Astro.
import type { AstroRefresh } from '../lib/projectSchemas';

type Props = {
  text: string;
  refresh: AstroRefresh;
  disabled: boolean;
  onRefresh: () => void;
  onInstall: () => void;
};

export function SchemaSourceLine({ text, refresh, disabled, onRefresh, onInstall }: Props) {
  const busy = refresh.refreshing || refresh.installing;
  return (
    <div className="fm-source">
      <p className="fm-source__line">
        <span className="fm-source__text">{text}</span>
        <button type="button" className="fm-source__button" disabled={disabled || busy} onClick={onRefresh}>
          {refresh.refreshing ? 'Refreshing…' : 'Refresh from Astro'}
        </button>
        {refresh.needsInstall && (
          <button type="button" className="fm-source__button" disabled={disabled || busy} onClick={onInstall}>
            {refresh.installing ? 'Installing…' : 'Install dependencies'}
          </button>
        )}
      </p>
      {refresh.error && <pre className="fm-source__error">{refresh.error}</pre>}
    </div>
  );
}
