import { describe, expect, it } from 'vitest';
import { composedDocument, isDirty, openedEntryState, switchToForm, switchToYaml, withYamlText } from './entryState';

const opened = (frontmatter: string, body: string, preferYaml = false) =>
  openedEntryState('blog/a.md', { frontmatter, body, mtimeMs: 42 }, preferYaml, 1000);

describe('opening an entry', () => {
  const cases: Array<[string, string, string, boolean, string]> = [
    ['form mode keeps the formatting', "title: 'Hi'  # note\ntags:\n  - a", '\n\nBody\n', false, 'form'],
    ['YAML mode keeps the text', 'title:   x', 'Body', true, 'yaml'],
    ['no frontmatter', '', '\nBody', false, 'form'],
    ['broken YAML opens as text', 'title: [unclosed', 'Body', false, 'yaml'],
    ['a list root opens as text', '- a\n- b', 'Body', false, 'yaml'],
  ];
  it.each(cases)('%s: is clean and in the right mode', (_name, frontmatter, body, preferYaml, mode) => {
    const entry = opened(frontmatter, body, preferYaml);
    expect(entry.mode).toBe(mode);
    expect(isDirty(entry)).toBe(false);
    expect(entry.savedBaseline).toBe(composedDocument(entry));
    expect(entry.diskMtime).toBe(42);
  });

  it('drops the blank lines after the frontmatter and counts them', () => {
    const entry = opened('title: x', '\n \nBody\n');
    expect(entry.body).toBe('Body\n');
    expect(entry.droppedBodyLines).toBe(2);
    expect(entry.savedBaseline).toBe('---\ntitle: x\n---\n\nBody\n');
  });

  it('reports why the frontmatter cannot be a form', () => {
    expect(opened('- a', '').yamlError).toBe(
      'Frontmatter must be a YAML mapping (object) at the root, not a list or scalar.',
    );
  });
});

describe('switching modes', () => {
  it('prints the form data into the text on the way to YAML', () => {
    const entry = { ...opened('title: x\ndraft: false', 'B'), frontmatterData: { title: 'y', draft: false } };
    const yaml = switchToYaml(entry);
    expect(yaml.mode).toBe('yaml');
    expect(yaml.frontmatterText).toBe('title: y\ndraft: false');
  });

  it('refuses the form while the text does not parse, and takes it when it does', () => {
    const broken = { ...opened('title: x', 'B', true), frontmatterText: 'title: [' };
    const refused = switchToForm(broken);
    expect(refused.ok).toBe(false);
    if (!refused.ok) expect(refused.error).toMatch(/^Cannot switch to form view: /);

    const fixed = switchToForm({ ...broken, frontmatterText: 'title: z', yamlError: 'old' });
    expect(fixed.ok && fixed.entry).toMatchObject({ mode: 'form', yamlError: null, frontmatterData: { title: 'z' } });
  });
});

describe('typing YAML', () => {
  it('sets and clears the error, and the text is what gets written', () => {
    const start = opened('title: x', 'B');
    const broken = withYamlText(start, 'title: [');
    expect(broken.yamlError).not.toBeNull();
    expect(composedDocument(broken)).toBe('---\ntitle: [\n---\n\nB');
    const fixed = withYamlText(broken, 'title: y  # kept as typed');
    expect(fixed.yamlError).toBeNull();
    expect(composedDocument(fixed)).toBe('---\ntitle: y  # kept as typed\n---\n\nB');
  });
});
