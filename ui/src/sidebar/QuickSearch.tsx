// ⌘K / F: jump to an entry by name. The text is the sidebar's query, so the sidebar filters too.
import { Command } from 'cmdk';
import { File } from 'lucide-react';
import { filterByQuery, type ContentCollection } from '../lib/sidebar';

type Props = {
  enabled: boolean;
  collections: ContentCollection[];
  query: string;
  onQuery: (query: string) => void;
  onChoose: (path: string) => void;
  onClose: () => void;
};

export function QuickSearch({ enabled, collections, query, onQuery, onChoose, onClose }: Props) {
  const groups = filterByQuery(collections, query);
  const trimmed = query.trim();
  return (
    <Command.Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      label="Search content files"
      shouldFilter={false}
      loop
      overlayClassName="modal__backdrop"
      contentClassName="modal quick-search"
    >
      <Command.Input
        className="quick-search__input"
        value={query}
        onValueChange={onQuery}
        disabled={!enabled}
        placeholder={enabled ? 'Search files…' : 'Open a project to search…'}
      />
      <Command.List className="quick-search__list">
        {groups.length === 0 && (
          <p className="quick-search__empty">
            {trimmed !== '' ? `No matches for "${trimmed}".` : 'No files in this project.'}
          </p>
        )}
        {groups.map((collection) => (
          <Command.Group key={collection.name} heading={collection.name} className="quick-search__group">
            {collection.files.map((file) => (
              <Command.Item key={file.path} value={file.path} className="quick-search__item" onSelect={() => onChoose(file.path)}>
                <File size={14} aria-hidden />
                <span className="quick-search__text">
                  <span className="quick-search__name">{file.name}</span>
                  <span className="quick-search__path">{file.path}</span>
                </span>
              </Command.Item>
            ))}
          </Command.Group>
        ))}
      </Command.List>
    </Command.Dialog>
  );
}
