// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ContentCollection } from '../lib/sidebar';
import { yieldToPage } from '../lib/yieldToPage';
import { QuickSearch } from './QuickSearch';

const collections: ContentCollection[] = [
  {
    name: 'blog',
    files: ['letters', 'lemons', 'ledger', 'garden'].map((name) => ({ name, path: `blog/${name}.md` })),
  },
];

// The frame after a key, then the message after it (afterNextPaint's own, not a timer).
async function paintFrame() {
  await act(async () => {
    vi.advanceTimersByTime(16);
    await yieldToPage();
  });
}

async function typeKey(field: HTMLElement, text: string) {
  fireEvent.keyDown(field, { key: text.at(-1) });
  fireEvent.change(field, { target: { value: text } });
  await paintFrame();
}

const shownNames = () => screen.queryAllByRole('option').map((row) => row.querySelector('.quick-search__name')?.textContent);

describe('QuickSearch', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame', 'performance'] });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it('hands a burst of keys on once, when the keys rest, and each slow key on its own', async () => {
    const onQuery = vi.fn();
    render(
      <QuickSearch enabled collections={collections} initialQuery="" onQuery={onQuery} onChoose={() => undefined} onClose={() => undefined} />,
    );
    const field = screen.getByRole('combobox');
    expect(shownNames()).toEqual(['letters', 'lemons', 'ledger', 'garden']);

    // Keys closer together than the rest: the field follows each, the list and the sidebar wait.
    for (const text of ['l', 'le', 'let']) await typeKey(field, text);
    expect((field as HTMLInputElement).value).toBe('let');
    expect(onQuery).not.toHaveBeenCalled();
    expect(shownNames()).toEqual(['letters', 'lemons', 'ledger', 'garden']);
    await act(async () => vi.advanceTimersByTime(100));
    expect(onQuery.mock.calls).toEqual([['let']]);
    expect(shownNames()).toEqual(['letters']);

    // A key after a rest is handed on by itself.
    await typeKey(field, 'le');
    await act(async () => vi.advanceTimersByTime(100));
    expect(shownNames()).toEqual(['letters', 'lemons', 'ledger']);
    await typeKey(field, 'lem');
    await act(async () => vi.advanceTimersByTime(100));
    expect(onQuery.mock.calls).toEqual([['let'], ['le'], ['lem']]);
    expect(shownNames()).toEqual(['lemons']);
  });
});
