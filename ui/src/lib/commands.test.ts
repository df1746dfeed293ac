import { expect, it } from 'vitest';
import commandsText from './commands.ts?raw';

// The core's command registrations, all in app/.
const registrationFiles: Record<string, string> = import.meta.glob(
  ['../../../app/**/*.cpp', '!**/*_test.cpp'],
  { query: '?raw', import: 'default', eager: true },
);

function namesIn(text: string, pattern: RegExp): string[] {
  return [...new Set([...text.matchAll(pattern)].map((match) => match[1] as string))].sort();
}

it('the command map names exactly the commands the core registers', () => {
  // A registration is `.add("name", …)` in C++; a map entry is a line `  name: Command<…` in the
  // Commands type.
  const registered = namesIn(Object.values(registrationFiles).join('\n'), /\.add\("(\w+)"/g);
  const mapped = namesIn(commandsText, /^ {2}(\w+): Command</gm);
  expect(registered.length).toBeGreaterThan(0);
  expect(mapped).toEqual(registered);
});
