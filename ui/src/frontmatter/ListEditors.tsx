// Editors for the lists a frontmatter holds: plain tags, tag objects and variants.
import { X } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import {
  addTag,
  addTagObject,
  addVariant,
  moveHighlight,
  tagForEnter,
  tagSuggestions,
  type TagObject,
} from './formRules';

type ListProps = { id: string; label: string; value: unknown; disabled: boolean; store: (value: unknown) => void };

function asList(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

function Chips({ labels, disabled, onRemove }: { labels: string[]; disabled: boolean; onRemove: (index: number) => void }) {
  return (
    <ul className="fm-tag-list">
      {labels.map((text, index) => (
        <li key={`${index}-${text}`} className="fm-tag-badge">
          <span className="fm-tag-text">{text}</span>
          <button
            type="button"
            className="fm-tag-remove"
            aria-label={`Remove ${text}`}
            disabled={disabled}
            onClick={() => onRemove(index)}
          >
            <X size={12} aria-hidden />
          </button>
        </li>
      ))}
    </ul>
  );
}

// A text input with a suggestion list under it; Enter or "Add" hands the chosen text on.
function TagInput(props: {
  id: string;
  label: string;
  placeholder: string;
  disabled: boolean;
  suggestions: string[];
  chosen: string[];
  onAdd: (text: string) => void;
}) {
  const [text, setText] = useState('');
  const [open, setOpen] = useState(false);
  const [highlighted, setHighlighted] = useState(0);
  const boxRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const shown = tagSuggestions(props.suggestions, props.chosen, text);
  const listOpen = open && shown.length > 0;

  useEffect(() => {
    if (!open) return undefined;
    const onPress = (event: MouseEvent) => {
      if (!boxRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open]);

  const add = (value: string) => {
    props.onAdd(value);
    setText('');
    setHighlighted(0);
    inputRef.current?.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (!open) setOpen(true);
      else setHighlighted((current) => moveHighlight(current, event.key === 'ArrowDown' ? 1 : -1, shown.length));
    } else if (event.key === 'Escape' && open) {
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      add(tagForEnter(text, shown, highlighted, listOpen));
    }
  };

  return (
    <div className="fm-tag-input" ref={boxRef}>
      <input
        ref={inputRef}
        id={props.id}
        className="input fm-input"
        aria-label={props.label}
        placeholder={props.placeholder}
        disabled={props.disabled}
        value={text}
        role="combobox"
        aria-expanded={listOpen}
        aria-controls={`${props.id}-list`}
        onFocus={() => setOpen(true)}
        onChange={(event) => {
          setText(event.target.value);
          setHighlighted(0);
          setOpen(true);
        }}
        onKeyDown={onKeyDown}
      />
      <button type="button" className="button" disabled={props.disabled} onClick={() => add(text)}>
        Add
      </button>
      {listOpen && (
        <ul className="fm-suggestions" id={`${props.id}-list`} role="listbox">
          {shown.map((item, index) => (
            <li
              key={item}
              role="option"
              aria-selected={index === highlighted}
              className={`fm-suggestion ${index === highlighted ? 'fm-suggestion--on' : ''}`}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => add(item)}
            >
              {item}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function TagListEditor(props: ListProps & { suggestions: string[] }) {
  const list = asList(props.value).filter((item): item is string => typeof item === 'string');
  return (
    <div className="fm-list-editor">
      <TagInput
        id={props.id}
        label={props.label}
        placeholder="Add… Enter"
        disabled={props.disabled}
        suggestions={props.suggestions}
        chosen={list}
        onAdd={(text) => {
          const next = addTag(list, text);
          if (next !== list) props.store(next);
        }}
      />
      <Chips labels={list} disabled={props.disabled} onRemove={(index) => props.store(list.filter((_, i) => i !== index))} />
    </div>
  );
}

export function TagObjectEditor(props: ListProps & { suggestions: string[] }) {
  const list = asList(props.value) as TagObject[];
  const labels = list.map((item) => String(item?.label ?? ''));
  return (
    <div className="fm-list-editor">
      <TagInput
        id={props.id}
        label={props.label}
        placeholder="Add tag… Enter"
        disabled={props.disabled}
        suggestions={props.suggestions}
        chosen={labels}
        onAdd={(text) => {
          const next = addTagObject(list, text);
          if (next !== list) props.store(next);
        }}
      />
      <Chips labels={labels} disabled={props.disabled} onRemove={(index) => props.store(list.filter((_, i) => i !== index))} />
    </div>
  );
}

export function VariantsEditor(props: ListProps) {
  const list = asList(props.value);
  const [text, setText] = useState('');
  const labels = list.map((item) =>
    typeof item === 'object' && item !== null ? String((item as Record<string, unknown>).label ?? '') : '',
  );
  const add = () => {
    if (text.trim() !== '') {
      const next = addVariant(list, text);
      if (next !== list) props.store(next);
    }
    setText('');
  };
  return (
    <div className="fm-list-editor">
      <div className="fm-tag-input">
        <input
          id={props.id}
          className="input fm-input"
          aria-label={props.label}
          placeholder="Add variant… Enter"
          disabled={props.disabled}
          value={text}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              add();
            }
          }}
        />
        <button type="button" className="button" disabled={props.disabled} onClick={add}>
          Add
        </button>
      </div>
      <Chips labels={labels} disabled={props.disabled} onRemove={(index) => props.store(list.filter((_, i) => i !== index))} />
    </div>
  );
}
