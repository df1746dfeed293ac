// The interface's records in the settings store, read defensively: the file is the user's and
// may hold anything, and an older or newer version may have written it.

export const RECENT_PROJECTS_LIMIT = 10;
export const DEFAULT_IMAGE_UPLOAD_DIR = 'public/images';

export type ProjectViewSession = {
  selectedPath: string | null;
  openCols: Record<string, boolean>;
  // Folders inside collections, by path; a folder without a mark is open.
  openFolders: Record<string, boolean>;
  sidebarOpen: boolean;
  imageUploadDir: string;
};

type JsonObject = Record<string, unknown>;

function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// The `tessaline-settings` object, or {} when the stored value is not one.
export function settingsObject(stored: unknown): JsonObject {
  return isObject(stored) ? stored : {};
}

export function readRecentProjects(settings: unknown): string[] {
  const list = settingsObject(settings).recentProjects;
  return Array.isArray(list) ? list.filter((item): item is string => typeof item === 'string') : [];
}

// The chosen project first, then the others without it, at most ten.
export function nextRecentProjects(previous: string[], chosen: string): string[] {
  return [chosen, ...previous.filter((root) => root !== chosen)].slice(0, RECENT_PROJECTS_LIMIT);
}

function readOpenMarks(stored: unknown): Record<string, boolean> {
  const marks: Record<string, boolean> = {};
  if (isObject(stored)) {
    for (const [name, open] of Object.entries(stored)) {
      if (typeof open === 'boolean') marks[name] = open;
    }
  }
  return marks;
}

export function readViewSession(settings: unknown, root: string): ProjectViewSession {
  const sessions = settingsObject(settings).projectSessions;
  const stored = isObject(sessions) && isObject(sessions[root]) ? sessions[root] : {};
  const dir = typeof stored.imageUploadDir === 'string' ? stored.imageUploadDir.trim() : '';
  return {
    selectedPath: typeof stored.selectedPath === 'string' ? stored.selectedPath : null,
    openCols: readOpenMarks(stored.openCols),
    openFolders: readOpenMarks(stored.openFolders),
    sidebarOpen: typeof stored.sidebarOpen === 'boolean' ? stored.sidebarOpen : true,
    imageUploadDir: dir === '' ? DEFAULT_IMAGE_UPLOAD_DIR : dir,
  };
}

// A copy of the settings with one member changed; every other member is kept as stored.
export function withRecentProjects(settings: unknown, recent: string[]): JsonObject {
  return { ...settingsObject(settings), recentProjects: recent };
}

export function withViewSession(settings: unknown, root: string, session: ProjectViewSession): JsonObject {
  const current = settingsObject(settings);
  const sessions = isObject(current.projectSessions) ? current.projectSessions : {};
  return { ...current, projectSessions: { ...sessions, [root]: session } };
}
