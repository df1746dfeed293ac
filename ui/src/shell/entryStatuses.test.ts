import { describe, expect, it } from 'vitest';
import type { EntryStatus } from '../lib/schema';
import { withoutStatus, withStatuses, type EntryStatuses } from './entryStatuses';

const draft: EntryStatus = { isDraft: true, missingFields: [] };
const missing: EntryStatus = { isDraft: false, missingFields: ['title'] };
const clean: EntryStatus = { isDraft: false, missingFields: [] };

describe('entry marks', () => {
  it("takes a scan's findings over known marks and keeps the others, leaving the old map as it was", () => {
    const known: EntryStatuses = new Map([
      ['blog/a.md', draft],
      ['blog/b.md', missing],
    ]);
    const merged = withStatuses(known, new Map([['blog/a.md', clean], ['docs/c.md', draft]]));
    expect([...merged]).toEqual([
      ['blog/a.md', clean],
      ['blog/b.md', missing],
      ['docs/c.md', draft],
    ]);
    expect(known.get('blog/a.md')).toBe(draft);
  });

  it('drops one mark without touching the map it came from', () => {
    const known: EntryStatuses = new Map([['blog/a.md', draft]]);
    expect(withoutStatus(known, 'blog/a.md').size).toBe(0);
    expect(known.size).toBe(1);
  });
});
