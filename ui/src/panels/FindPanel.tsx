// "Find in project": the search and replace fields over the session's find state.
import { Modal } from '../widgets/Modal';
import { hitLabel, isSendableQuery, resultsText, shownHits, type SearchHit } from './findRules';
import type { FindModel } from './useFind';
import './panels.css';

type FindPanelProps = {
  model: FindModel;
  onClose: () => void;
  onOpenHit: (hit: SearchHit) => void;
};

export function FindPanel({ model, onClose, onOpenHit }: FindPanelProps) {
  const { busy } = model;
  const runnable = !busy && isSendableQuery(model.query);

  return (
    <Modal title="Find in project" titleId="find-in-project-title" onClose={onClose} className="modal--wide tool-panel find-panel">
      <button type="button" className="button tool-panel__aside tool-panel__small" onClick={onClose} disabled={busy}>
        Close
      </button>
      <input
        className="input"
        type="search"
        aria-label="Search"
        placeholder="Search…"
        autoFocus
        value={model.query}
        onChange={(event) => model.setQuery(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== 'Enter') return;
          event.preventDefault();
          void model.search();
        }}
      />
      <input
        className="input"
        type="text"
        aria-label="Replace with"
        placeholder="Replace with…"
        value={model.replacement}
        onChange={(event) => model.setReplacement(event.target.value)}
      />
      <div className="find-panel__options">
        <label>
          <input type="checkbox" checked={model.caseSensitive} onChange={(event) => model.setCaseSensitive(event.target.checked)} />
          Case
        </label>
        <label>
          <input type="checkbox" checked={model.wholeWord} onChange={(event) => model.setWholeWord(event.target.checked)} />
          Whole word
        </label>
        <label>
          <input type="checkbox" checked={model.useRegex} onChange={(event) => model.setUseRegex(event.target.checked)} />
          Regex
        </label>
      </div>
      <div className="find-panel__buttons">
        <button type="button" className="button button--primary" disabled={!runnable} onClick={() => void model.search()}>
          {busy ? 'Searching…' : 'Find'}
        </button>
        <button type="button" className="button" disabled={!runnable} onClick={() => void model.replaceAll()}>
          Replace all
        </button>
      </div>
      <p className="modal__text modal__text--muted" role="status">
        {resultsText(model.hits.length)}
      </p>
      {model.hits.length > 0 && (
        <ul className="find-panel__hits" aria-label="Matches">
          {shownHits(model.hits).map((hit, index) => (
            <li key={`${index}:${hitLabel(hit)}`}>
              <button type="button" className="find-hit" disabled={busy} onClick={() => onOpenHit(hit)}>
                <span className="find-hit__where">{hitLabel(hit)}</span>
                <span className="find-hit__preview">{hit.preview}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </Modal>
  );
}
