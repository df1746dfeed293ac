// Parses frontmatter texts off the page's main thread, for the scans across a collection.
// Unparsable texts come back as null.
import { parseFrontmatter, type FrontmatterData } from '../lib/frontmatter';

export type ParseRequest = { id: number; texts: string[] };
export type ParseAnswer = { id: number; data: Array<FrontmatterData | null> };

self.onmessage = (event: MessageEvent<ParseRequest>) => {
  const data = event.data.texts.map((text) => {
    const parsed = parseFrontmatter(text);
    return parsed.ok ? parsed.data : null;
  });
  const answer: ParseAnswer = { id: event.data.id, data };
  self.postMessage(answer);
};
