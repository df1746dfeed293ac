// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { readReply, type Reply } from './bridge';

describe('readReply', () => {
  const cases: Array<[string, number, string, Reply]> = [
    ['value', 200, '{"ok":true,"value":{"name":"Tessaline","version":"3.7.0"}}', {
      ok: true,
      value: { name: 'Tessaline', version: '3.7.0' },
    }],
    ['null value', 200, '{"ok":true,"value":null}', { ok: true, value: null }],
    ['missing value reads as null', 200, '{"ok":true}', { ok: true, value: null }],
    ['falsy value kept', 200, '{"ok":true,"value":0}', { ok: true, value: 0 }],
    ['command error', 200, '{"ok":false,"error":"Project root is not a directory."}', {
      ok: false,
      error: 'Project root is not a directory.',
    }],
    ['unknown command', 404, '{"ok":false,"error":"Unknown command: nope"}', {
      ok: false,
      error: 'Unknown command: nope',
    }],
    ['bad request', 400, '{"ok":false,"error":"Request body must be a JSON object."}', {
      ok: false,
      error: 'Request body must be a JSON object.',
    }],
    ['refused with plain text', 403, 'Forbidden', { ok: false, error: 'Bridge request failed: HTTP 403' }],
    ['refused with empty body', 403, '', { ok: false, error: 'Bridge request failed: HTTP 403' }],
    ['success claimed on an error status', 500, '{"ok":true,"value":1}', {
      ok: false,
      error: 'Bridge request failed: HTTP 500',
    }],
    ['invalid JSON', 200, '{"ok":tru', {
      ok: false,
      error: 'Bridge request failed: unreadable reply (HTTP 200)',
    }],
    ['JSON without ok', 200, '{"value":1}', {
      ok: false,
      error: 'Bridge request failed: unreadable reply (HTTP 200)',
    }],
    ['error that is not a string', 200, '{"ok":false,"error":{"code":1}}', {
      ok: false,
      error: 'Bridge request failed: unreadable reply (HTTP 200)',
    }],
    ['JSON that is not an object', 200, '[true]', {
      ok: false,
      error: 'Bridge request failed: unreadable reply (HTTP 200)',
    }],
    ['error with its kind', 200, '{"ok":false,"error":"No dialogs.","kind":"native_dialogs_unavailable"}', {
      ok: false,
      error: 'No dialogs.',
      kind: 'native_dialogs_unavailable',
    }],
    ['kind that is not a string is left out', 200, '{"ok":false,"error":"Failed.","kind":3}', {
      ok: false,
      error: 'Failed.',
    }],
    ['kind beside a value is ignored', 200, '{"ok":true,"value":1,"kind":"needs_install"}', { ok: true, value: 1 }],
  ];

  it.each(cases)('%s', (_name, status, body, expected) => {
    expect(readReply(status, body)).toEqual(expected);
  });
});

describe('invoke', () => {
  afterEach(() => vi.unstubAllGlobals());

  // What the page shows of a failure is String(error) or a template of it: the message alone.
  it.each([
    ['with a kind', '{"ok":false,"error":"TESSALINE_PREVIEW_NEEDS_INSTALL: Run npm install.","kind":"needs_install"}', 'needs_install'],
    ['without a kind', '{"ok":false,"error":"Port 4321 is taken."}', null],
  ])('rejects %s as the message that carries the kind', async (_name, body, kind) => {
    sessionStorage.setItem('tessaline.token', TOKEN);
    vi.stubGlobal('fetch', vi.fn(async () => new Response(body, { status: 200 })));
    vi.resetModules();
    const bridge = await import('./bridge');
    const { errorKind } = await import('./commandError');
    const error: unknown = await bridge.invoke('preview_start', { projectRoot: '/site' }).catch((e: unknown) => e);
    const message = (JSON.parse(body) as { error: string }).error;
    expect(String(error)).toBe(message);
    expect(`${error}`).toBe(message);
    expect(errorKind(error)).toBe(kind);
  });
});

const TOKEN = 'ab'.repeat(32);

// jsdom has no EventSource; this stand-in records what the bridge does with it.
class FakeEventSource extends EventTarget {
  static readonly CONNECTING = 0;
  static readonly OPEN = 1;
  static readonly CLOSED = 2;
  static made: FakeEventSource[] = [];
  readyState = FakeEventSource.CONNECTING;
  constructor(readonly url: string) {
    super();
    FakeEventSource.made.push(this);
  }
  close(): void {
    this.readyState = FakeEventSource.CLOSED;
  }
  emit(name: string, data: string): void {
    this.dispatchEvent(new MessageEvent(name, { data }));
  }
}

describe('event stream', () => {
  let bridge: typeof import('./bridge');

  beforeEach(async () => {
    FakeEventSource.made = [];
    sessionStorage.setItem('tessaline.token', TOKEN);
    vi.stubGlobal('EventSource', FakeEventSource);
    vi.resetModules();
    bridge = await import('./bridge');
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('shares one stream, routes events by name and closes after the last listener', () => {
    const ready: unknown[] = [];
    const other: unknown[] = [];
    const stopReady = bridge.listen('preview://ready', (p) => ready.push(p));
    const stopOther = bridge.listen('preview://log', (p) => other.push(p));
    const stopReadyAgain = bridge.listen('preview://ready', (p) => ready.push(['again', p]));

    expect(FakeEventSource.made).toHaveLength(1);
    const es = FakeEventSource.made[0]!;
    expect(es.url).toBe(`/events?token=${TOKEN}`);

    es.emit('preview://ready', '{"port":4321}');
    es.emit('preview://log', 'not json');
    expect(ready).toEqual([{ port: 4321 }, ['again', { port: 4321 }]]);
    expect(other).toEqual(['not json']);

    stopReadyAgain();
    stopReadyAgain();
    es.emit('preview://ready', 'null');
    expect(ready).toHaveLength(3);

    stopReady();
    stopOther();
    expect(es.readyState).toBe(FakeEventSource.CLOSED);

    bridge.listen('preview://ready', () => {});
    expect(FakeEventSource.made).toHaveLength(2);
  });

  it('reports the stream state and reopens a refused stream while watched', () => {
    vi.useFakeTimers();
    const seen: string[] = [];
    const stop = bridge.onBridgeEvents((s) => seen.push(s));
    const first = FakeEventSource.made[0]!;

    first.dispatchEvent(new Event('open'));
    first.readyState = FakeEventSource.CLOSED;
    first.dispatchEvent(new Event('error'));
    expect(seen).toEqual(['connecting', 'connected', 'disconnected']);

    vi.advanceTimersByTime(5000);
    expect(FakeEventSource.made).toHaveLength(2);
    FakeEventSource.made[1]!.dispatchEvent(new Event('open'));
    expect(seen.at(-1)).toBe('connected');

    stop();
    expect(FakeEventSource.made[1]!.readyState).toBe(FakeEventSource.CLOSED);
  });
});
