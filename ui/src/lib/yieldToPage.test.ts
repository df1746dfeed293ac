// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { whenTypingRests } from './yieldToPage';

const press = () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));

describe('whenTypingRests', () => {
  afterEach(() => vi.useRealTimers());

  it('waits while keys keep coming and runs once they have rested; a cancelled wait never runs', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    const work = vi.fn();
    // No key yet: at once.
    whenTypingRests(work, 150);
    expect(work).toHaveBeenCalledTimes(1);

    press();
    whenTypingRests(work, 150);
    for (let i = 0; i < 5; i++) {
      vi.advanceTimersByTime(100);
      press();
    }
    expect(work).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(149);
    expect(work).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(work).toHaveBeenCalledTimes(2);

    press();
    const cancel = whenTypingRests(work, 150);
    cancel();
    vi.advanceTimersByTime(1000);
    expect(work).toHaveBeenCalledTimes(2);
    // Long after the last key: at once again.
    whenTypingRests(work, 150);
    expect(work).toHaveBeenCalledTimes(3);
  });
});
