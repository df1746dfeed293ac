// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { tokenFromFragment } from './bridgeToken';

const TOKEN = '0123456789abcdef'.repeat(4);

describe('tokenFromFragment', () => {
  const cases: Array<[string, string, string | null, string]> = [
    ['the printed address', `#token=${TOKEN}`, TOKEN, ''],
    ['other parts kept', `#a=1&token=${TOKEN}&b`, TOKEN, '#a=1&b'],
    ['no fragment', '', null, ''],
    ['too short', '#token=abc', null, ''],
    ['upper case is not ours', `#token=${TOKEN.toUpperCase()}`, null, ''],
    ['markup never taken', `#token=${TOKEN}<script>`, null, ''],
  ];
  it.each(cases)('%s', (_name, hash, token, rest) => {
    expect(tokenFromFragment(hash)).toEqual({ token, rest });
  });
});

describe('bridgeToken', () => {
  beforeEach(() => {
    sessionStorage.clear();
    vi.resetModules();
  });

  it('moves the token from the address into session storage', async () => {
    history.replaceState(null, '', `/?x=1#token=${TOKEN}`);
    const { bridgeToken } = await import('./bridgeToken');
    expect(bridgeToken()).toBe(TOKEN);
    expect(location.href).not.toContain('token');
    expect(location.search).toBe('?x=1');
    expect(sessionStorage.getItem('tessaline.token')).toBe(TOKEN);

    // A reload finds it in storage.
    vi.resetModules();
    const again = await import('./bridgeToken');
    expect(again.bridgeToken()).toBe(TOKEN);
  });

  it('answers null without one, and a call is refused before anything is sent', async () => {
    history.replaceState(null, '', '/');
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    const { invoke } = await import('./bridge');
    const { NO_TOKEN, bridgeToken } = await import('./bridgeToken');
    expect(bridgeToken()).toBeNull();
    await expect(invoke('shell_app_version')).rejects.toBe(NO_TOKEN);
    expect(fetch).not.toHaveBeenCalled();
    vi.unstubAllGlobals();
  });

  it('sends the token in a header, never as a cookie', async () => {
    history.replaceState(null, '', `/#token=${TOKEN}`);
    const fetch = vi.fn(async () => new Response('{"ok":true,"value":7}', { status: 200 }));
    vi.stubGlobal('fetch', fetch);
    const { invoke } = await import('./bridge');
    await expect(invoke('shell_app_version')).resolves.toBe(7);
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('/ipc/shell_app_version');
    expect(init.headers).toMatchObject({ 'X-Tessaline-Token': TOKEN });
    expect(init.credentials).toBe('omit');
    vi.unstubAllGlobals();
  });
});
