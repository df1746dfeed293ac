import { describe, expect, it } from 'vitest';
import { composeDocument } from './document';

describe('composeDocument', () => {
  const cases: Array<[string, string, string, string]> = [
    ['fences and one blank line', 'title: Hi', 'Body\n', '---\ntitle: Hi\n---\n\nBody\n'],
    ['trailing white space of the frontmatter dropped', 'title: Hi\n\n  \n', 'Body', '---\ntitle: Hi\n---\n\nBody'],
    ['no frontmatter: the body alone', '', 'Body', 'Body'],
    ['blank frontmatter counts as none', ' \n\t', 'Body', 'Body'],
    ['body kept exactly', 'a: 1', '\n\nIndented\n', '---\na: 1\n---\n\n\n\nIndented\n'],
    ['empty body', 'a: 1', '', '---\na: 1\n---\n\n'],
  ];
  it.each(cases)('%s', (_name, frontmatter, body, document) => {
    expect(composeDocument(frontmatter, body)).toBe(document);
  });
});
