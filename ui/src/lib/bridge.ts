// The one client for the core's loopback bridge: command calls over
// POST /ipc/<command> and pushed events over the /events stream.
import { bridgeToken, NO_TOKEN } from './bridgeToken';
import { CommandError } from './commandError';
import type { CommandArgsList, CommandName, CommandReply } from './commands';
import { waitUntil } from './wait';

// kind: present only when the core named what kind of failure it was.
export type Reply = { ok: true; value: unknown } | { ok: false; error: string; kind?: string };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * Interprets one reply from POST /ipc/<command>. The core answers with an
 * envelope `{ok: true, value}` or `{ok: false, error, kind?}`; anything else (a
 * proxy page, a plain-text refusal, a truncated body) becomes a readable error.
 */
export function readReply(status: number, bodyText: string): Reply {
  const httpOk = status >= 200 && status < 300;
  let body: unknown;
  try {
    body = JSON.parse(bodyText);
  } catch {
    body = undefined;
  }
  if (isRecord(body)) {
    if (body.ok === false && typeof body.error === 'string') {
      const failure: Reply = { ok: false, error: body.error };
      if (typeof body.kind === 'string') failure.kind = body.kind;
      return failure;
    }
    if (body.ok === true && httpOk) {
      return { ok: true, value: body.value ?? null };
    }
  }
  return {
    ok: false,
    error: httpOk
      ? `Bridge request failed: unreadable reply (HTTP ${status})`
      : `Bridge request failed: HTTP ${status}`,
  };
}

function describeFailure(err: unknown): string {
  const text = err instanceof Error ? err.message : String(err);
  return `Bridge request failed: ${text}`;
}

export const BRIDGE_MISSING = 'The command bridge is not available.';
const BRIDGE_POLL_MS = 30;
const BRIDGE_WAIT_MS = 20_000;

// The bridge is the page's own origin; a page opened from a file (or a test page without a
// network) has none.
function bridgePresent(): boolean {
  return typeof fetch === 'function' && /^https?:$/.test(globalThis.location?.protocol ?? '');
}

/**
 * Calls a core command. Resolves with the command's value; rejects with a
 * CommandError (the core's failure, with its kind) or, when no answer came, a
 * plain string. Either shows as it is with String(error).
 */
export function invoke<K extends CommandName>(command: K, ...args: CommandArgsList<K>): Promise<CommandReply<K>>;
export async function invoke(command: string, args: object = {}): Promise<unknown> {
  if (!(await waitUntil(bridgePresent, BRIDGE_POLL_MS, BRIDGE_WAIT_MS))) throw BRIDGE_MISSING;
  const token = bridgeToken();
  if (!token) throw NO_TOKEN;
  let status: number;
  let bodyText: string;
  try {
    const response = await fetch(`/ipc/${encodeURIComponent(command)}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Tessaline-Token': token },
      credentials: 'omit',
      body: JSON.stringify(args),
    });
    status = response.status;
    bodyText = await response.text();
  } catch (err) {
    throw describeFailure(err);
  }
  const reply = readReply(status, bodyText);
  if (!reply.ok) throw new CommandError(reply.error, reply.kind);
  return reply.value;
}

// ---------------------------------------------------------------------------
// Events: one shared EventSource, opened while anyone is listening.

export type EventsStatus = 'connecting' | 'connected' | 'disconnected';
type Handler = (payload: unknown) => void;
type StatusWatcher = (status: EventsStatus) => void;

const EVENTS_URL = '/events';
const REOPEN_DELAY_MS = 3000;

const handlers = new Map<string, Set<Handler>>();
const dispatchers = new Map<string, (event: Event) => void>();
const watchers = new Set<StatusWatcher>();
let source: EventSource | null = null;
let status: EventsStatus = 'disconnected';
let reopenTimer: ReturnType<typeof setTimeout> | null = null;

function setStatus(next: EventsStatus): void {
  if (next === status) return;
  status = next;
  for (const watcher of [...watchers]) watcher(next);
}

function parseData(data: unknown): unknown {
  if (typeof data !== 'string') return data;
  try {
    return JSON.parse(data);
  } catch {
    return data;
  }
}

function attach(name: string): void {
  if (!source || dispatchers.has(name)) return;
  const dispatch = (event: Event): void => {
    const payload = parseData((event as MessageEvent).data);
    for (const handler of [...(handlers.get(name) ?? [])]) handler(payload);
  };
  dispatchers.set(name, dispatch);
  source.addEventListener(name, dispatch);
}

function detach(name: string): void {
  const dispatch = dispatchers.get(name);
  if (!dispatch) return;
  dispatchers.delete(name);
  source?.removeEventListener(name, dispatch);
}

function subscriberCount(): number {
  let count = watchers.size;
  for (const set of handlers.values()) count += set.size;
  return count;
}

function open(): void {
  if (source) return;
  const token = bridgeToken();
  if (!token) return; // nothing to open without it; the page says how to get one
  // EventSource cannot send headers; the token goes in the query of the page's own origin.
  const es = new EventSource(`${EVENTS_URL}?token=${token}`);
  source = es;
  setStatus('connecting');
  es.addEventListener('open', () => setStatus('connected'));
  es.addEventListener('error', () => {
    setStatus('disconnected');
    // The browser retries on its own unless the stream was refused outright.
    if (es.readyState === EventSource.CLOSED && source === es) {
      shut();
      reopenTimer = setTimeout(() => {
        reopenTimer = null;
        if (subscriberCount() > 0) open();
      }, REOPEN_DELAY_MS);
    }
  });
  for (const name of handlers.keys()) attach(name);
}

function shut(): void {
  if (source) {
    for (const name of [...dispatchers.keys()]) detach(name);
    source.close();
    source = null;
  }
}

function release(): void {
  if (subscriberCount() > 0) return;
  if (reopenTimer !== null) {
    clearTimeout(reopenTimer);
    reopenTimer = null;
  }
  shut();
  setStatus('disconnected');
}

/** Subscribes to a named event from the core. Returns the unsubscribe call. */
export function listen(event: string, handler: Handler): () => void {
  let set = handlers.get(event);
  if (!set) {
    set = new Set();
    handlers.set(event, set);
  }
  // Wrap so the same function can be subscribed twice and removed once each.
  const entry: Handler = (payload) => handler(payload);
  set.add(entry);
  if (source) attach(event);
  else if (reopenTimer === null) open();

  let active = true;
  return () => {
    if (!active) return;
    active = false;
    set.delete(entry);
    if (set.size === 0) {
      handlers.delete(event);
      detach(event);
    }
    release();
  };
}

/**
 * Follows the state of the event stream; the watcher is called at once with
 * the current state and again on every change. Watching keeps the stream open.
 */
export function onBridgeEvents(watcher: StatusWatcher): () => void {
  const entry: StatusWatcher = (next) => watcher(next);
  if (!source && reopenTimer === null) open();
  watchers.add(entry);
  entry(status);

  let active = true;
  return () => {
    if (!active) return;
    active = false;
    watchers.delete(entry);
    release();
  };
}
