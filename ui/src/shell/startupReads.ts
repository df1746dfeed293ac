// What the app reads from the core as it starts. Asked for as the script starts, before the
// first render, so their round trips overlap that render instead of following it.
import { invoke } from '../lib/bridge';
import { MIRROR_KEY, storeGet } from './store';

export const SETTINGS_KEY = 'tessaline-settings';

export type StartupReads = {
  mirroredPreferences: Promise<unknown>;
  appVersion: Promise<{ version: string }>;
  settings: Promise<unknown>;
  optimizeImages: Promise<unknown>;
  commandLineProject: Promise<string | null>;
  lastProject: Promise<unknown>;
};

function ask(): StartupReads {
  const reads: StartupReads = {
    mirroredPreferences: storeGet(MIRROR_KEY),
    appVersion: invoke('shell_app_version'),
    settings: storeGet(SETTINGS_KEY),
    optimizeImages: storeGet('optimizeImagesOnInsert'),
    commandLineProject: invoke('shell_app_startup_project'),
    lastProject: storeGet('lastProjectRoot'),
  };
  // A failure is reported where a read is used; until then it is not an unhandled rejection.
  for (const read of Object.values(reads)) (read as Promise<unknown>).catch(() => undefined);
  return reads;
}

let begun: StartupReads | null = null;

export function beginStartupReads(): void {
  begun ??= ask();
}

// The reads begun early, once; asked afresh when none were (a test, a second mount).
export function takeStartupReads(): StartupReads {
  const reads = begun ?? ask();
  begun = null;
  return reads;
}
