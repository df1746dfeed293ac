import { describe, expect, it } from 'vitest';
import {
  nextRecentProjects,
  readRecentProjects,
  readViewSession,
  withRecentProjects,
  withViewSession,
  type ProjectViewSession,
} from './settings';

describe('recent projects', () => {
  it('reads only an array of strings', () => {
    expect(readRecentProjects({ recentProjects: ['/a', 3, '/b'] })).toEqual(['/a', '/b']);
    expect(readRecentProjects({ recentProjects: '/a' })).toEqual([]);
    expect(readRecentProjects(null)).toEqual([]);
  });

  const ten = Array.from({ length: 10 }, (_, i) => `/p${i}`);
  const cases: Array<[string, string[], string, string[]]> = [
    ['new one goes first', ['/a', '/b'], '/c', ['/c', '/a', '/b']],
    ['reopening moves it to the front once', ['/a', '/b', '/c'], '/b', ['/b', '/a', '/c']],
    ['an eleventh drops the oldest', ten, '/new', ['/new', ...ten.slice(0, 9)]],
  ];
  it.each(cases)('%s', (_name, previous, chosen, next) => {
    expect(nextRecentProjects(previous, chosen)).toEqual(next);
  });

  it('keeps the other members of the settings object', () => {
    const stored = { recentProjects: ['/a'], projectSessions: { '/a': {} }, futureKey: 1 };
    expect(withRecentProjects(stored, ['/b'])).toEqual({ ...stored, recentProjects: ['/b'] });
    expect(withRecentProjects('garbage', ['/b'])).toEqual({ recentProjects: ['/b'] });
  });
});

describe('view session', () => {
  const defaults: ProjectViewSession = {
    selectedPath: null,
    openCols: {},
    openFolders: {},
    sidebarOpen: true,
    imageUploadDir: 'public/images',
  };
  const cases: Array<[string, unknown, ProjectViewSession]> = [
    ['nothing stored', {}, defaults],
    ['a full record', {
      projectSessions: {
        '/site': {
          selectedPath: 'blog/a.md',
          openCols: { blog: true },
          openFolders: { 'blog/2024': false },
          sidebarOpen: false,
          imageUploadDir: ' src/img ',
        },
      },
    }, {
      selectedPath: 'blog/a.md',
      openCols: { blog: true },
      openFolders: { 'blog/2024': false },
      sidebarOpen: false,
      imageUploadDir: 'src/img',
    }],
    ['wrong types read as defaults', {
      projectSessions: {
        '/site': { selectedPath: 7, openCols: ['blog'], openFolders: 'blog/2024', sidebarOpen: 'no', imageUploadDir: '  ' },
      },
    }, defaults],
    ['non-boolean open flags are dropped', {
      projectSessions: { '/site': { openCols: { blog: true, docs: 'yes' }, openFolders: { 'blog/2024': 0, 'docs/en': false } } },
    }, { ...defaults, openCols: { blog: true }, openFolders: { 'docs/en': false } }],
    ['another root only', { projectSessions: { '/other': { sidebarOpen: false } } }, defaults],
  ];
  it.each(cases)('%s', (_name, settings, session) => {
    expect(readViewSession(settings, '/site')).toEqual(session);
  });

  it('writes one root and keeps the rest', () => {
    const stored = { recentProjects: ['/a'], projectSessions: { '/other': { sidebarOpen: false } } };
    const session = { ...defaults, selectedPath: 'docs/x.mdx' };
    expect(withViewSession(stored, '/site', session)).toEqual({
      recentProjects: ['/a'],
      projectSessions: { '/other': { sidebarOpen: false }, '/site': session },
    });
  });
});
