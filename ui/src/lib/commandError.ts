// A command's failure: the core's message, and for the few failures the page answers in its own
// way, a kind. It reads as the bare message (String(error), `${error}`), so every place that
// shows a failure shows exactly what the core said.

// native_dialogs_unavailable: browser mode, where the page shows its own form instead.
// needs_install: the project's dependencies are missing; the page offers to install them.
export type ErrorKind = 'native_dialogs_unavailable' | 'needs_install';

export class CommandError extends Error {
  constructor(
    message: string,
    readonly kind: string | null = null,
  ) {
    super(message);
  }

  override toString(): string {
    return this.message;
  }
}

// The kind of a rejection from invoke; null for none (the bridge's own failures are plain text).
export function errorKind(error: unknown): string | null {
  return error instanceof CommandError ? error.kind : null;
}

export function isCommandError(error: unknown, kind: ErrorKind): boolean {
  return errorKind(error) === kind;
}
