// Word count and reading time for the header, computed from the body text alone.

const WORDS_PER_MINUTE = 200;

// Code is not prose: fenced blocks and inline spans count as nothing, and the Markdown
// punctuation that would glue onto words (or stand alone as a "word") is blanked first.
export function countWords(body: string): number {
  const prose = body
    .replace(/```[\s\S]*?```/g, ' ')
    .replace(/`[^`]+`/g, ' ')
    .replace(/[#>*_[\]()!-]/g, ' ')
    .trim();
  return prose.match(/\S+/g)?.length ?? 0;
}

export function readingTime(count: number): string {
  if (count < WORDS_PER_MINUTE) return '< 1 min read';
  return `${Math.ceil(count / WORDS_PER_MINUTE)} min read`;
}

// Without a locale the digit grouping follows the user's own.
export function wordCountText(body: string, locale?: string): string {
  const count = countWords(body);
  const noun = count === 1 ? 'word' : 'words';
  return `${count.toLocaleString(locale)} ${noun} · ${readingTime(count)}`;
}
