import { expect, it } from 'vitest';
import { CommandError, errorKind, isCommandError } from './commandError';

it.each([
  ['a failure of that kind', new CommandError('No dialogs.', 'native_dialogs_unavailable'), 'native_dialogs_unavailable', true],
  ['a failure of another kind', new CommandError('Run npm install.', 'needs_install'), 'needs_install', false],
  ['a failure without a kind', new CommandError('Port 4321 is taken.'), null, false],
  // The same text as a bare string (a bridge failure, an old core) is not of the kind.
  ['the text alone', 'No dialogs.', null, false],
  ['an Error', new Error('No dialogs.'), null, false],
  ['nothing', undefined, null, false],
])('%s', (_name, error, kind, isNoDialogs) => {
  expect(errorKind(error)).toBe(kind);
  expect(isCommandError(error, 'native_dialogs_unavailable')).toBe(isNoDialogs);
});

it('reads as its message wherever a failure is shown', () => {
  const error = new CommandError('Project root is not a directory.', 'needs_install');
  expect([String(error), `${error}`, error.message, `${error as unknown as string}`]).toEqual(
    Array(4).fill('Project root is not a directory.'),
  );
});
