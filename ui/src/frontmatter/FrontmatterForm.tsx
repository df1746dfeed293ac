// The frontmatter as a form: a heading, up to four sections of rows, and "Add field". It reads
// the entry's data and reports every change as an update at a field path.
import * as Switch from '@radix-ui/react-switch';
import { X } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { isImagePathField } from '../lib/entryImages';
import { fileNameOf, stripEntryExtension } from '../lib/entryPaths';
import type { FrontmatterData } from '../lib/frontmatter';
import { humanizeFieldName } from '../lib/labels';
import type { CollectionSchema, FieldSchema } from '../lib/schema';
import type { ShowToast } from '../widgets/useToasts';
import { DateInput, DateTimeInput, EnumSelect, JsonArea, NumberInput, SwitchControl, TextArea, TextInput } from './controls';
import {
  addField,
  canAddField,
  canRemoveTopLevel,
  fieldHint,
  fieldPathText,
  fieldProblems,
  isRequiredEmpty,
  isRequiredIn,
  isStacked,
  layoutFields,
  schemaControl,
  suggestionsFor,
  valueControl,
  type Control,
  type FieldPath,
  type NewFieldKind,
  type Suggestions,
} from './formRules';
import { ImageList } from './ImageList';
import { ImagePathEditor } from './ImagePathEditor';
import { optimizeKey, type UploadContext } from './imageRules';
import { SingleImageEditor } from './SingleImageEditor';
import { TagListEditor, TagObjectEditor, VariantsEditor } from './ListEditors';
import './form.css';

export type FormHost = {
  entryPath: string;
  disabled: boolean;
  suggestions: Suggestions;
  upload: UploadContext | null;
  projectRoot: string | null;
  showToast: ShowToast;
  optimizeFor: (key: string) => boolean;
  setOptimize: (key: string, on: boolean) => void;
  // Applied to the field's value as it is when the update runs, so late answers merge.
  update: (path: FieldPath, updater: (current: unknown) => unknown) => void;
  remove: (path: FieldPath, label: string) => void;
  /** The form's schema was read from Astro (set by the form itself). */
  astroSchema?: boolean;
};

type Parent = { properties?: Record<string, FieldSchema>; required?: unknown } | null;

type RowProps = {
  host: FormHost;
  path: FieldPath;
  name: string;
  value: unknown;
  field: FieldSchema | null;
  parent: Parent;
  removable: boolean;
};

function controlFor(name: string, value: unknown, field: FieldSchema | null, required: boolean, fromAstro: boolean): Control {
  if (isImagePathField(name, field, value, fromAstro)) {
    return { kind: 'image-path', astroImage: fromAstro && isImagePathField(name, field, undefined, true) };
  }
  return field ? schemaControl(name, field, value, required) : valueControl(name, value);
}

function Control({ host, path, name, value, field, control }: RowProps & { control: Control }) {
  const id = `fm-${fieldPathText(path).replace(/[^\w-]/g, '_')}`;
  const label = humanizeFieldName(name);
  const store = (next: unknown) => host.update(path, () => next);
  const base = { id, label, value, disabled: host.disabled, store };
  switch (control.kind) {
    case 'enum':
      return <EnumSelect {...base} {...control} />;
    case 'switch':
      return <SwitchControl {...base} checked={control.checked} />;
    case 'number':
      return <NumberInput {...base} integer={control.integer} />;
    case 'date':
      return <DateInput {...base} />;
    case 'date-time':
      return <DateTimeInput {...base} />;
    case 'json':
      return <JsonArea {...base} rows={control.rows} shape={control.shape} declared={field !== null} />;
    case 'textarea':
      return <TextArea {...base} rows={control.rows} />;
    case 'text':
      return (
        <TextInput
          {...base}
          suggestions={control.withSuggestions ? suggestionsFor(name, host.suggestions) : []}
          nullPlaceholder={control.nullPlaceholder}
        />
      );
    case 'tags':
      return <TagListEditor {...base} suggestions={suggestionsFor(name, host.suggestions)} />;
    case 'tag-objects':
      return <TagObjectEditor {...base} suggestions={suggestionsFor(name, host.suggestions)} />;
    case 'variants':
      return <VariantsEditor {...base} />;
    case 'image':
      return (
        <SingleImageEditor
          value={value}
          entryPath={host.entryPath}
          disabled={host.disabled}
          upload={host.upload}
          optimize={host.optimizeFor(optimizeKey(host.entryPath, fieldPathText(path)))}
          showToast={host.showToast}
          onUpdate={(updater) => host.update(path, updater)}
        />
      );
    case 'image-path':
      return (
        <ImagePathEditor
          id={id}
          value={value}
          entryPath={host.entryPath}
          astroImage={control.astroImage}
          disabled={host.disabled}
          upload={host.upload}
          optimize={host.optimizeFor(optimizeKey(host.entryPath, fieldPathText(path)))}
          showToast={host.showToast}
          onUpdate={(updater) => host.update(path, updater)}
        />
      );
    case 'image-list':
      return (
        <ImageList
          value={Array.isArray(value) ? value : []}
          disabled={host.disabled}
          upload={host.upload}
          projectRoot={host.projectRoot}
          entryPath={host.entryPath}
          optimizeFor={(rowId) => host.optimizeFor(optimizeKey(host.entryPath, `${fieldPathText(path)}.${rowId}`))}
          setOptimize={(rowId, on) => host.setOptimize(optimizeKey(host.entryPath, `${fieldPathText(path)}.${rowId}`), on)}
          showToast={host.showToast}
          onUpdate={(updater) => host.update(path, updater)}
        />
      );
    case 'object':
      return (
        <div className="panel panel--nested">
          {control.names.map((child) => (
            <FieldRow
              key={child}
              host={host}
              path={[...path, child]}
              name={child}
              value={(value as Record<string, unknown> | undefined)?.[child]}
              field={control.properties ? control.properties[child] ?? null : null}
              parent={control.properties ? (field as Parent) : null}
              removable={control.properties === null}
            />
          ))}
        </div>
      );
    case 'empty-object':
      return <p className="fm-empty-object">Empty object</p>;
  }
}

function FieldRow(props: RowProps) {
  const { host, path, name, value, field, parent, removable } = props;
  const required = isRequiredIn(parent, name);
  const control = controlFor(name, value, field, required, host.astroSchema === true);
  const label = humanizeFieldName(name);
  const description = typeof field?.description === 'string' ? field.description : fieldHint(name);
  const stacked = isStacked(control);
  const optimizeRow = control.kind === 'image' || control.kind === 'image-path';
  const key = optimizeKey(host.entryPath, fieldPathText(path));
  return (
    <>
      <div className={`fm-row ${stacked ? 'fm-row--stacked' : ''}`} data-field={fieldPathText(path)}>
        <div className="fm-row__text">
          <label className="fm-row__label" htmlFor={`fm-${fieldPathText(path).replace(/[^\w-]/g, '_')}`}>
            {label}
            {control.kind === 'json' ? ' (JSON)' : ''}
            {required && <span className="fm-required"> *</span>}
          </label>
          <p className="fm-row__hint">{description}</p>
          {required && isRequiredEmpty(value) && <p className="fm-row__error">Required field is empty.</p>}
          {fieldProblems(field, value).map((problem) => (
            <p key={problem} className="fm-row__error">
              {problem}
            </p>
          ))}
        </div>
        <div className="fm-row__control">
          <Control {...props} control={control} />
        </div>
        {removable && (
          <button
            type="button"
            className="fm-remove"
            title={`Remove field “${label}”`}
            aria-label={`Remove field “${label}”`}
            disabled={host.disabled}
            onClick={() => host.remove(path, label)}
          >
            <X size={12} aria-hidden />
          </button>
        )}
      </div>
      {optimizeRow && (
        <div className="fm-row">
          <div className="fm-row__text">
            <span className="fm-row__label">Optimize</span>
            <p className="fm-row__hint">Compress and convert this image when it&apos;s added</p>
          </div>
          <div className="fm-row__control">
            <Switch.Root
              className="switch"
              aria-label="Optimize"
              checked={host.optimizeFor(key)}
              disabled={host.disabled}
              onCheckedChange={(on) => host.setOptimize(key, on)}
            >
              <Switch.Thumb className="switch__thumb" />
            </Switch.Root>
          </div>
        </div>
      )}
    </>
  );
}

const NEW_FIELD_KINDS: NewFieldKind[] = ['Text', 'Multiline', 'Number', 'Boolean'];

function AddField({ data, disabled, onAdd }: { data: FrontmatterData; disabled: boolean; onAdd: (next: FrontmatterData) => void }) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState('');
  const [kind, setKind] = useState<NewFieldKind>('Text');
  const close = () => {
    setOpen(false);
    setName('');
  };
  const add = () => {
    const next = addField(data, name, kind);
    if (!next) return;
    onAdd(next);
    close();
  };
  if (!open) {
    return (
      <button type="button" className="fm-add-field" disabled={disabled} onClick={() => setOpen(true)}>
        Add field
      </button>
    );
  }
  return (
    <div
      className="fm-new-field"
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.preventDefault();
          event.stopPropagation();
          close();
        }
      }}
    >
      <h3 className="fm-new-field__title">New field</h3>
      <p className="fm-row__hint">Name and type for the new frontmatter field</p>
      <div className="fm-new-field__inputs">
        <input
          id="fm-new-key"
          className="input"
          autoFocus
          aria-label="Field name"
          placeholder="Field name, e.g. title"
          value={name}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              add();
            }
          }}
        />
        <select
          id="fm-new-kind"
          className="fm-select"
          aria-label="Field type"
          value={kind}
          onChange={(event) => setKind(event.target.value as NewFieldKind)}
        >
          {NEW_FIELD_KINDS.map((option) => (
            <option key={option}>{option}</option>
          ))}
        </select>
      </div>
      <div className="modal__actions">
        <button type="button" className="button" onClick={close}>
          Cancel
        </button>
        <button type="button" className="button button--primary" onClick={add}>
          Add
        </button>
      </div>
    </div>
  );
}

type FormProps = {
  host: FormHost;
  data: FrontmatterData;
  schema: CollectionSchema | null;
  replaceData: (next: FrontmatterData) => void;
  /** Where the schema came from, under the heading. */
  sourceLine?: ReactNode;
};

export function FrontmatterForm({ host: given, data, schema, replaceData, sourceLine }: FormProps) {
  const host = schema?.origin === 'astro' ? { ...given, astroSchema: true } : given;
  const title = data.title;
  const heading =
    typeof title === 'string' && title.trim() !== '' ? title : stripEntryExtension(fileNameOf(host.entryPath));
  const properties = (schema?.properties ?? null) as Record<string, FieldSchema> | null;
  const topRemovable = canRemoveTopLevel(schema);
  return (
    <div className="frontmatter-form">
      <h1 className="frontmatter-form__title">{heading}</h1>
      {sourceLine}
      {layoutFields(data, schema).map(({ section, names }) => (
        <section key={section} className="fm-section" aria-label={section}>
          <h2 className="fm-section__title">{section}</h2>
          <div className="panel">
            {names.map((name) => {
              const field = properties && Object.hasOwn(properties, name) ? properties[name] ?? null : null;
              return (
                <FieldRow
                  key={name}
                  host={host}
                  path={[name]}
                  name={name}
                  value={data[name]}
                  field={field}
                  parent={schema as Parent}
                  removable={field === null && topRemovable}
                />
              );
            })}
          </div>
        </section>
      ))}
      {canAddField(schema) && <AddField data={data} disabled={host.disabled} onAdd={replaceData} />}
    </div>
  );
}
