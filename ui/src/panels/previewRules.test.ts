import { expect, it } from 'vitest';
import { CommandError } from '../lib/commandError';
import { failedStart, IDLE_PREVIEW, previewBusy } from './previewRules';
import { readUpdate } from './useUpdates';

it.each([
  [
    new CommandError('TESSALINE_PREVIEW_NEEDS_INSTALL: Dependencies are not installed.', 'needs_install'),
    { needsInstall: true, error: 'Dependencies are not installed.' },
  ],
  [
    new CommandError('  TESSALINE_PREVIEW_NEEDS_INSTALL:\n  Run npm install. ', 'needs_install'),
    { needsInstall: true, error: 'Run npm install.' },
  ],
  [new CommandError('Port 4321 is taken. '), { needsInstall: false, error: 'Port 4321 is taken.' }],
  // The kind decides, not the text.
  ['TESSALINE_PREVIEW_NEEDS_INSTALL: Run npm install.', { needsInstall: false, error: 'Run npm install.' }],
])('a failed start %s', (failure, expected) => expect(failedStart(failure)).toEqual(expected));

it.each([
  ['idle', false, false],
  ['starting', false, true],
  ['stopping', false, true],
  ['running', false, false],
  ['error', true, true],
] as const)('%s (installing %s) is busy: %s', (state, installing, busy) =>
  expect(previewBusy({ ...IDLE_PREVIEW, state, installing })).toBe(busy),
);

it.each([
  [{ version: '3.8.0', notes: 'Faster', date: '2026-12-01' }, { version: '3.8.0', notes: 'Faster' }],
  [{ version: '3.8.0', notes: null }, { version: '3.8.0', notes: '' }],
  [{ version: '' }, null],
  [null, null],
])('an update answer %j reads %j', (answer, update) => expect(readUpdate(answer)).toEqual(update));
