import { describe, expect, it } from 'vitest';
import type { SchemaMap } from '../lib/schema';
import { readCommitPushResult, readGitStatus } from './gitStatus';
import {
  blockingToast,
  checkEntry,
  contentPathsFromStatus,
  firstBlocking,
  hasFrontmatterBlock,
  prefilledMessage,
  publishResultToast,
  type PublishCheckIssue,
} from './publishRules';

describe('contentPathsFromStatus', () => {
  it.each<[string, string[], string[]]>([
    ['work-tree change', [' M src/content/blog/a.md'], ['blog/a.md']],
    ['staged change', ['M  src/content/blog/a.md'], ['blog/a.md']],
    ['first line with its leading space trimmed', ['M src/content/blog/a.md', ' M src/content/blog/b.md'], ['blog/a.md', 'blog/b.md']],
    ['untracked', ['?? src/content/blog/new.mdx'], ['blog/new.mdx']],
    ['rename takes the new path', ['R  src/content/blog/old.md -> src/content/blog/new.md'], ['blog/new.md']],
    ['copy takes the new path', ['C  src/content/a.md -> src/content/b.md'], ['b.md']],
    ['quoted path with spaces', ['?? "src/content/blog/my post.md"'], ['blog/my post.md']],
    ['quoted rename', ['R  "src/content/a b.md" -> "src/content/c d.md"'], ['c d.md']],
    ['deletions are skipped', [' D src/content/a.md', 'D  src/content/b.md', 'AD src/content/c.md'], []],
    ['non-Markdown files are dropped', [' M package.json', '?? src/content/blog/cover.png'], []],
    ['paths outside the content folder stay as given', [' M README.md', ' M /docs/x.md'], ['README.md', 'docs/x.md']],
    ['paths with ".." are dropped', [' M src/content/../secret.md'], []],
    ['lines without a status code are ignored', ['', 'garbage line.md', 'XY src/content/a.md'], []],
    ['a status with no path is ignored', ['?? ""', 'M '], []],
  ])('%s', (_name, lines, expected) => {
    expect(contentPathsFromStatus(lines)).toEqual(expected);
  });

  const configured = [
    { name: 'post', folder: 'content/posts', pattern: '**/*.md', files: [] },
    { name: 'author', loader: 'file', problem: 'read-only', files: [] },
    { name: 'blog', files: [] },
  ];
  it.each<[string, string[], string[]]>([
    ['a configured collection takes its name', [' M content/posts/a/index.md'], ['post/a/index.md']],
    ['a folder that only starts alike is not it', [' M content/postscript/a.md'], ['content/postscript/a.md']],
    ['src/content stays the rule for the others', ['?? src/content/blog/b.md'], ['blog/b.md']],
    ['renamed into a configured folder', ['R  src/content/blog/a.md -> content/posts/a.md'], ['post/a.md']],
  ])('with collections placed by the site: %s', (_name, lines, expected) => {
    expect(contentPathsFromStatus(lines, configured)).toEqual(expected);
  });
});

describe('hasFrontmatterBlock', () => {
  it.each<[string, boolean]>([
    ['---\ntitle: A\n---\n\nBody', true],
    ['\n  \n---\ntitle: A\n  ---  \n', true],
    ['---\r\ntitle: A\r\n---\r\n', true],
    ['---\n---\n', true],
    ['Body only', false],
    ['---\ntitle: A\n', false],
    ['--- \ntitle: A\n---\n', false],
    ['text\n---\ntitle: A\n---\n', false],
  ])('%j → %s', (text, expected) => {
    expect(hasFrontmatterBlock(text)).toBe(expected);
  });
});

const schema: SchemaMap = {
  blog: {
    properties: { title: { type: 'string' }, pubDate: { type: 'string' }, author: { type: 'string' } },
    required: ['title', 'author'],
  },
  events: { properties: { when: { type: 'string', format: 'date-time' } } },
  notes: { properties: { title: { type: 'string' } } },
};

const issue = (severity: PublishCheckIssue['severity'], message: string) => ({ severity, message });

describe('checkEntry', () => {
  it.each<[string, string, string | null, Array<ReturnType<typeof issue>>]>([
    ['unreadable file only warns', 'notes/a.md', null, [issue('warning', 'Could not read file for checks (unsaved or missing).')]],
    ['no frontmatter blocks', 'notes/a.md', 'Just a body\n', [issue('blocking', 'Missing or invalid frontmatter.')]],
    ['unclosed frontmatter blocks', 'notes/a.md', '---\ntitle: A\n', [issue('blocking', 'Missing or invalid frontmatter.')]],
    ['a clean entry passes', 'notes/a.md', '---\ntitle: A\n---\n\nBody', []],
    ['missing title blocks', 'notes/a.md', '---\ndraft: true\n---\n\nBody', [issue('blocking', 'Missing title')]],
    ['blank title blocks', 'notes/a.md', '---\ntitle: "  "\n---\n', [issue('blocking', 'Missing title')]],
    ['a numeric title is a title', 'notes/a.md', '---\ntitle: 2024\n---\n', []],
    ['an empty date warns', 'notes/a.md', '---\ntitle: A\ndate: ""\n---\n', [issue('warning', 'Date field is empty')]],
    ['a null date in the data is not a date to check', 'notes/a.md', '---\ntitle: A\ndate:\n---\n', []],
    ['a schema date key asks for a date', 'blog/a.md', '---\ntitle: A\nauthor: Me\n---\n', [issue('warning', 'Date field is empty')]],
    ['a date-time format asks for a date', 'events/a.md', '---\ntitle: A\n---\n', [issue('warning', 'Date field is empty')]],
    ['the first non-null date key is the one checked', 'blog/a.md', '---\ntitle: A\nauthor: Me\ndate: null\npubDate: 2024-05-01\n---\n', []],
    ['a later key does not rescue a blank earlier one', 'notes/a.md', '---\ntitle: A\npublishDate: " "\npubDate: 2024-05-01\n---\n', [issue('warning', 'Date field is empty')]],
    [
      'every failing check is listed, in order',
      'blog/a.md',
      '---\npubDate: ""\n---\n',
      [issue('blocking', 'Missing title'), issue('warning', 'Date field is empty'), issue('blocking', 'Missing required field "title"'), issue('blocking', 'Missing required field "author"')],
    ],
    ['required fields come from the entry\'s collection only', 'notes/a.md', '---\ntitle: A\n---\n', []],
  ])('%s', (_name, path, document, expected) => {
    expect(checkEntry(path, document, schema)).toEqual(expected.map((item) => ({ path, ...item })));
  });

  it('reports the YAML error of an unparsable block', () => {
    const [only, ...rest] = checkEntry('notes/a.md', '---\ntitle: [unclosed\n---\n', null);
    expect(rest).toEqual([]);
    expect(only?.severity).toBe('blocking');
    expect(only?.message).toMatch(/^Invalid YAML frontmatter: \S/);
  });

  it('blocks on the first blocking issue, with the path in the toast', () => {
    const issues = [
      ...checkEntry('notes/a.md', '---\ntitle: A\ndate: ""\n---\n', schema),
      ...checkEntry('notes/b.md', '---\ntitle: ""\n---\n', schema),
      ...checkEntry('notes/c.md', 'no block', schema),
    ];
    const first = firstBlocking(issues);
    expect(first && blockingToast(first)).toBe('Fix before publishing: notes/b.md — Missing title');
    expect(firstBlocking(checkEntry('notes/a.md', null, schema))).toBeNull();
  });
});

describe('prefilledMessage', () => {
  it.each<[string[], string]>([
    [[], 'Update 0 posts'],
    [['blog/hello-world.md'], 'Update hello-world'],
    [['blog/2024/launch.mdx'], 'Update launch'],
    [['top.md'], 'Update top'],
    [['blog/a.md', 'blog/b.md'], 'Update 2 posts'],
  ])('%j → %s', (paths, expected) => {
    expect(prefilledMessage(paths)).toBe(expected);
  });

  it('counts nothing for a change that is not an entry', () => {
    expect(prefilledMessage(contentPathsFromStatus([' M astro.config.mjs']))).toBe('Update 0 posts');
  });
});

describe('publishResultToast', () => {
  it.each<[unknown, { level: string; text: string } | null]>([
    [{ committed: true, pushed: true, error: null }, { level: 'success', text: 'Published — changes are on the remote.' }],
    [{ committed: true, pushed: false }, { level: 'success', text: 'Published locally (no remote configured to push to).' }],
    [
      { committed: true, pushed: false, error: 'Committed, but push failed: rejected (non-fast-forward)' },
      { level: 'error', text: 'Push was rejected — someone else pushed first. Pull or sync in a terminal, then try again.' },
    ],
    [{ committed: false, pushed: false, error: 'Commit failed: hook said no' }, { level: 'error', text: 'Commit failed: hook said no' }],
    [{ committed: false, pushed: false, error: null }, null],
    ['not a result', { level: 'error', text: 'Unreadable answer from git.' }],
  ])('%j', (answer, expected) => {
    expect(publishResultToast(readCommitPushResult(answer))).toEqual(expected);
  });
});

describe('readGitStatus', () => {
  it.each<[unknown, ReturnType<typeof readGitStatus>]>([
    [null, null],
    [{ branch: 'main' }, null],
    [
      { isRepo: true, gitInstalled: true, branch: 'main', hasChanges: true, changedFiles: [' M a.md', 3, ''], hasRemote: true },
      { isRepo: true, branch: 'main', hasChanges: true, hasRemote: true, changedFiles: [' M a.md'] },
    ],
    [
      { isRepo: true, branch: '', hasChanges: 'yes', changedFiles: 'a.md' },
      { isRepo: true, branch: null, hasChanges: false, hasRemote: false, changedFiles: [] },
    ],
  ])('%j', (value, expected) => {
    expect(readGitStatus(value)).toEqual(expected);
  });
});
