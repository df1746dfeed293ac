// The small input controls of the form. Each shows a value and reports a new one; the rules for
// what is stored are in formRules.ts.
import * as Switch from '@radix-ui/react-switch';
import { useEffect, useState } from 'react';
import {
  dateInputText,
  dateStored,
  dateTimeInput,
  dateTimeStored,
  jsonAreaKey,
  jsonAreaText,
  numberFromTyping,
  numberInputText,
  numberOnLeave,
  parseJsonArea,
  textInputText,
  type EnumOption,
  type JsonShape,
} from './formRules';

// `undefined` removes the key.
export type Store = (value: unknown) => void;

type Base = { id: string; label: string; disabled: boolean; value: unknown; store: Store };

export function EnumSelect(props: Base & { options: EnumOption[]; allowNone: boolean; noneDisabled: boolean; selected: number | null }) {
  return (
    <select
      id={props.id}
      className="fm-select"
      aria-label={props.label}
      disabled={props.disabled}
      value={props.selected === null ? '' : String(props.selected)}
      onChange={(event) => {
        const index = event.target.value === '' ? null : Number(event.target.value);
        props.store(index === null ? undefined : props.options[index]?.value);
      }}
    >
      {props.allowNone && (
        <option value="" disabled={props.noneDisabled}>
          —
        </option>
      )}
      {props.options.map((option, index) => (
        <option key={index} value={String(index)}>
          {option.label}
        </option>
      ))}
    </select>
  );
}

export function SwitchControl(props: Base & { checked: boolean }) {
  return (
    <Switch.Root
      id={props.id}
      className="switch"
      aria-label={props.label}
      checked={props.checked}
      disabled={props.disabled}
      onCheckedChange={(checked) => props.store(checked)}
    >
      <Switch.Thumb className="switch__thumb" />
    </Switch.Root>
  );
}

// Typed text stays as typed; every text that reads as a number is stored at once.
export function NumberInput(props: Base & { integer: boolean }) {
  const [text, setText] = useState(() => numberInputText(props.value));
  useEffect(() => {
    const shown = numberFromTyping(text);
    if (shown === undefined || shown !== props.value) setText(numberInputText(props.value));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only an outside change of the value resets the text
  }, [props.value]);
  return (
    <input
      id={props.id}
      className="input fm-input"
      type="number"
      aria-label={props.label}
      step={props.integer ? 1 : 'any'}
      disabled={props.disabled}
      value={text}
      onChange={(event) => {
        setText(event.target.value);
        const number = numberFromTyping(event.target.value);
        if (number !== undefined) props.store(number);
      }}
      onBlur={() => {
        const leave = numberOnLeave(text, props.value !== undefined && props.value !== null);
        if (leave) props.store(leave.store);
      }}
    />
  );
}

export function DateInput(props: Base) {
  return (
    <input
      id={props.id}
      className="input fm-input"
      type="date"
      aria-label={props.label}
      disabled={props.disabled}
      value={dateInputText(props.value)}
      onChange={(event) => props.store(dateStored(event.target.value))}
    />
  );
}

export function DateTimeInput(props: Base) {
  const shown = dateTimeInput(props.value);
  return (
    <input
      id={props.id}
      className="input fm-input"
      type="datetime-local"
      aria-label={props.label}
      step={shown.withSeconds ? 1 : undefined}
      disabled={props.disabled}
      value={shown.text}
      onChange={(event) => props.store(dateTimeStored(event.target.value, props.value))}
    />
  );
}

// Stored when focus leaves it and the text parses; rebuilt when the value's start changes.
export function JsonArea(props: Base & { rows: number; shape: JsonShape; declared: boolean }) {
  const rebuildKey = jsonAreaKey(props.value, props.declared);
  const [text, setText] = useState(() => jsonAreaText(props.value, props.shape));
  useEffect(() => {
    setText(jsonAreaText(props.value, props.shape));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- rebuilt when the value's start changes, not at each value it stores
  }, [rebuildKey]);
  return (
    <textarea
      id={props.id}
      className="input fm-json"
      aria-label={`${props.label} (JSON)`}
      rows={props.rows}
      spellCheck={false}
      disabled={props.disabled}
      value={text}
      onChange={(event) => setText(event.target.value)}
      onBlur={() => {
        const parsed = parseJsonArea(text);
        if (parsed.ok) props.store(parsed.value);
      }}
    />
  );
}

export function TextArea(props: Base & { rows: number }) {
  return (
    <textarea
      id={props.id}
      className="input fm-textarea"
      aria-label={props.label}
      rows={props.rows}
      disabled={props.disabled}
      value={textInputText(props.value)}
      onChange={(event) => props.store(event.target.value)}
    />
  );
}

export function TextInput(props: Base & { suggestions: string[]; nullPlaceholder: boolean }) {
  const listId = `${props.id}-suggestions`;
  return (
    <>
      <input
        id={props.id}
        className="input fm-input"
        aria-label={props.label}
        disabled={props.disabled}
        placeholder={props.nullPlaceholder ? 'null' : undefined}
        list={props.suggestions.length > 0 ? listId : undefined}
        value={textInputText(props.value)}
        onChange={(event) => {
          const text = event.target.value;
          props.store(props.nullPlaceholder && text === '' ? null : text);
        }}
      />
      {props.suggestions.length > 0 && (
        <datalist id={listId}>
          {props.suggestions.map((item) => (
            <option key={item} value={item} />
          ))}
        </datalist>
      )}
    </>
  );
}
