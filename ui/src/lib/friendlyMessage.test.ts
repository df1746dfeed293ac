import { describe, expect, it } from 'vitest';
import { friendlyMessage } from './friendlyMessage';

describe('friendlyMessage', () => {
  const long = 'x'.repeat(300);
  const cases: Array<[string, unknown, string]> = [
    ['nothing to commit', 'git commit failed: nothing to commit, working tree clean',
      'Nothing to publish — there are no saved changes in Git yet.'],
    ['no remote, any case', '  No Remote configured  ',
      'Published locally, but there is no remote (GitHub) to push to. Add a remote in your repo settings.'],
    ['authentication', 'fatal: Could not read from remote repository.',
      'Git could not authenticate. Check your SSH key or HTTPS credentials for this repo.'],
    ['rejected push', '! [rejected] main -> main (non-fast-forward)',
      'Push was rejected — someone else pushed first. Pull or sync in a terminal, then try again.'],
    ['network', 'Could not reach example.com: timeout',
      'You seem offline or the server could not be reached. Your work is still saved on this computer.'],
    ['earlier rule wins', 'rejected: permission denied',
      'Git could not authenticate. Check your SSH key or HTTPS credentials for this repo.'],
    ['conflict kept whole, trimmed', `  Save conflict: ${long}  `, `Save conflict: ${long}`],
    ['other text trimmed', '  File already exists.  ', 'File already exists.'],
    ['280 characters stay', 'y'.repeat(280), 'y'.repeat(280)],
    ['281 characters are cut to 277 and an ellipsis', 'y'.repeat(281), `${'y'.repeat(277)}…`],
    ['cut by characters, not UTF-16 units', '😀'.repeat(281), `${'😀'.repeat(277)}…`],
    ['not a string', 42, '42'],
  ];
  it.each(cases)('%s', (_name, input, shown) => {
    expect(friendlyMessage(input)).toBe(shown);
  });
});
