import { afterEach, describe, expect, it, vi } from 'vitest';
import { isDarkAppearance, nextThemePreference, readThemePreference } from './theme';
import { newToastId, withToast, type Toast } from './toasts';
import { isTextEntryTarget, keyLabel } from './keys';
import { waitUntil } from './wait';

describe('theme', () => {
  it.each([
    ['light', 'light'],
    ['dark', 'dark'],
    ['system', 'system'],
    ['sepia', 'system'],
    [null, 'system'],
  ] as const)('stored %j reads %s', (stored, preference) => expect(readThemePreference(stored)).toBe(preference));

  it('cycles system, light, dark and back', () => {
    expect(nextThemePreference('system')).toBe('light');
    expect(nextThemePreference('light')).toBe('dark');
    expect(nextThemePreference('dark')).toBe('system');
  });

  it.each([
    ['system', true, true],
    ['system', false, false],
    ['light', true, false],
    ['dark', false, true],
  ] as const)('%s with a dark system %s is dark: %s', (pref, system, dark) =>
    expect(isDarkAppearance(pref, system)).toBe(dark),
  );
});

describe('toasts', () => {
  const toast = (id: string): Toast => ({ id, level: 'info', message: id, createdAt: 0 });
  it('keeps the three newest, newest first', () => {
    let list: Toast[] = [];
    for (const id of ['a', 'b', 'c', 'd']) list = withToast(list, toast(id));
    expect(list.map((t) => t.id)).toEqual(['d', 'c', 'b']);
  });
  it('makes an id without a UUID source', () => {
    vi.stubGlobal('crypto', {});
    expect(newToastId(1234, () => 0.5)).toMatch(/^1234-\w+$/);
  });
  afterEach(() => vi.unstubAllGlobals());
});

describe('keys', () => {
  it.each([
    ['mod ⇧F', 'MacIntel', '⌘⇧F'],
    ['mod ⇧F', 'Linux x86_64', 'Ctrl⇧F'],
    ['mod O', 'iPad', '⌘O'],
    ['?', 'Linux x86_64', '?'],
  ])('%s on %s reads %s', (label, platform, shown) => expect(keyLabel(label, platform)).toBe(shown));

  it.each([
    [{ tagName: 'INPUT', type: 'text' }, true],
    [{ tagName: 'INPUT', type: 'search' }, true],
    [{ tagName: 'INPUT', type: 'checkbox' }, false],
    [{ tagName: 'TEXTAREA' }, true],
    [{ tagName: 'DIV', isContentEditable: true }, true],
    [{ tagName: 'BUTTON' }, false],
    [null, false],
  ])('%j takes typing: %s', (target, expected) => expect(isTextEntryTarget(target)).toBe(expected));
});

describe('waiting for the bridge', () => {
  afterEach(() => vi.useRealTimers());
  it('checks every 30 ms and gives up after 20 s', async () => {
    vi.useFakeTimers();
    let checks = 0;
    const never = waitUntil(() => (checks += 1) < 0, 30, 20_000);
    await vi.advanceTimersByTimeAsync(20_030);
    await expect(never).resolves.toBe(false);
    expect(checks).toBeGreaterThan(600);

    let ready = false;
    const soon = waitUntil(() => ready, 30, 20_000);
    await vi.advanceTimersByTimeAsync(90);
    ready = true;
    await vi.advanceTimersByTimeAsync(30);
    await expect(soon).resolves.toBe(true);
  });
});
