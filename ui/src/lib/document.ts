// The entry file as written: frontmatter between "---" fences, one blank line, the body.
export function composeDocument(frontmatter: string, body: string): string {
  const fields = frontmatter.replace(/\s+$/u, '');
  if (fields === '') return body;
  return `---\n${fields}\n---\n\n${body}`;
}
