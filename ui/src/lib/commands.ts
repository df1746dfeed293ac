// The core's commands as the page calls them: each name with its arguments and its reply, as the
// core's command table registers them (commands.test.ts keeps the names in step). Types only, so
// nothing here reaches the bundle.
import type { AstroSchemaFiles } from './projectSchemas';
import type { ContentCollection } from './sidebar';

// Entries and their files.
export type MarkdownParts = { frontmatter: string; body: string; mtimeMs: number | null };
export type SaveAnswer = { ok: boolean; mtimeMs: number | null; conflict: boolean; theirContent: string | null };
// One entry of a frontmatter batch: its text, "unchanged" for a stamp the page already knew, or
// why it could not be read.
export type FrontmatterRead = {
  relativePath: string;
  frontmatter?: string;
  mtimeMs?: number;
  unchanged?: boolean;
  error?: string;
};
export type HistoryVersion = { timestamp: number; size: number };
export type TrashEntry = { id: string; originalPath: string; deletedAtMs: number };
export type SearchHit = { path: string; line: number; col: number; preview: string };

// Pictures copied into the project.
export type SavedMarkdownImage = { relativeImagePath: string; markdownFragment: string };
export type SavedFrontmatterImage = { url: string; alt: string; relativePath: string };
export type SavedEntryImage = { path: string; relativePath: string; alt: string; markdownFragment: string };

// Git, as the page works with it; the core's answers carry a little more.
export type GitRepoStatus = {
  isRepo: boolean;
  branch: string | null;
  hasChanges: boolean;
  hasRemote: boolean;
  changedFiles: string[];
};
export type GitCommitPushResult = { committed: boolean; pushed: boolean; error?: string | null };

export type DialogKind = 'info' | 'warning' | 'error';

type Root = { projectRoot: string };
type None = Record<string, never>;
type FileDialog = { title?: string | null; defaultPath?: string | null };
type MessageDialog = { title: string; message: string; kind?: DialogKind | null };
type SearchArgs = Root & { query: string; caseSensitive: boolean; wholeWord: boolean; useRegex: boolean };
type ImageBytes = { fileName: string; bytes: number[]; optimize: boolean };
type Command<Args, Reply> = { args: Args; reply: Reply };

export type Commands = {
  tessaline_session_init: Command<Root, null>;
  list_content_entries: Command<Root, ContentCollection[]>;
  create_content_collection: Command<Root & { collectionName: string }, null>;
  delete_content_collection: Command<Root & { collectionName: string }, null>;
  read_content_file: Command<Root & { relativePath: string }, MarkdownParts>;
  read_content_frontmatters: Command<
    Root & { relativePaths: string[]; knownMtimes?: Array<number | null> | null },
    FrontmatterRead[]
  >;
  write_content_file: Command<
    Root & { relativePath: string; content: string; expectedMtimeMs?: number | null },
    SaveAnswer
  >;
  create_content_file: Command<Root & { relativePath: string; content: string }, null>;
  rename_content_file: Command<Root & { fromPath: string; toPath: string }, null>;
  delete_content_file: Command<Root & { relativePath: string }, TrashEntry>;
  read_tessaline_schema: Command<Root, string | null>;
  read_astro_schemas: Command<Root, AstroSchemaFiles>;

  list_file_history: Command<Root & { relativePath: string }, HistoryVersion[]>;
  read_file_history: Command<Root & { relativePath: string; timestamp: number }, string>;
  clear_file_history: Command<Root & { relativePath?: string | null }, null>;
  list_trash: Command<Root, TrashEntry[]>;
  restore_from_trash: Command<Root & { trashId: string }, null>;
  purge_trash: Command<Root & { trashId?: string | null }, null>;

  project_search: Command<SearchArgs, SearchHit[]>;
  // The files changed.
  project_replace_in_files: Command<SearchArgs & { replacement: string; paths: string[] }, string[]>;

  pick_image_source_file: Command<None, string | null>;
  save_markdown_image: Command<Root & ImageBytes & { relativeContentPath: string }, SavedMarkdownImage>;
  save_frontmatter_image: Command<
    Root & { targetDir: string; sourcePath: string; optimize: boolean },
    SavedFrontmatterImage
  >;
  read_project_image_preview: Command<Root & { url: string; entryPath?: string | null }, string | null>;
  entry_image_folder: Command<Root & { entryPath: string }, string>;
  save_entry_image: Command<
    Root & { entryPath: string; targetDir?: string | null; sourcePath: string; optimize: boolean },
    SavedEntryImage
  >;
  save_entry_markdown_image: Command<Root & ImageBytes & { entryPath: string }, SavedEntryImage>;

  git_repo_status: Command<Root, GitRepoStatus & { gitInstalled: boolean }>;
  git_commit_and_push: Command<Root & { message: string }, GitCommitPushResult & { commitMessage: string }>;

  preview_start: Command<Root, { port: number; url: string }>;
  preview_stop: Command<None, null>;
  preview_status: Command<None, { running: boolean; port: number | null }>;
  npm_install_dependencies: Command<Root, null>;
  astro_sync: Command<Root, null>;
  open_external_url: Command<{ url: string }, null>;

  shell_app_version: Command<None, { name: string; version: string }>;
  shell_app_startup_project: Command<None, string | null>;

  shell_store_load: Command<None, null>;
  shell_store_reload: Command<None, null>;
  shell_store_save: Command<None, null>;
  shell_store_clear: Command<None, null>;
  shell_store_reset: Command<None, null>;
  // Null for a key that is not there.
  shell_store_get: Command<{ key: string }, unknown>;
  shell_store_set: Command<{ key: string; value: unknown }, null>;
  shell_store_has: Command<{ key: string }, boolean>;
  // Whether the key was there.
  shell_store_delete: Command<{ key: string }, boolean>;
  shell_store_keys: Command<None, string[]>;
  shell_store_values: Command<None, unknown[]>;
  shell_store_entries: Command<None, Array<[string, unknown]>>;
  shell_store_length: Command<None, number>;

  shell_dialog_open_folder: Command<FileDialog, string | null>;
  shell_dialog_open_file: Command<FileDialog, string | null>;
  shell_dialog_confirm: Command<MessageDialog, boolean>;
  shell_dialog_message: Command<MessageDialog, null>;

  reload_app_webview: Command<None, null>;
  shell_window_close: Command<None, null>;
  // 0 to 255.
  shell_process_exit: Command<{ code?: number | null }, null>;
  shell_process_restart: Command<None, null>;

  // Null when there is no newer version.
  shell_update_check: Command<None, { version: string; notes: string; date: string } | null>;
  shell_update_download_and_install: Command<None, null>;
};

export type CommandName = keyof Commands;
export type CommandArgs<K extends CommandName> = Commands[K]['args'];
export type CommandReply<K extends CommandName> = Commands[K]['reply'];
// The arguments after the name: optional when the command needs none.
export type CommandArgsList<K extends CommandName> = Record<never, never> extends CommandArgs<K>
  ? [args?: CommandArgs<K>]
  : [args: CommandArgs<K>];
