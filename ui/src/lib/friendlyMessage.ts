// Turns a command's error text into what a writer should read. Git and network failures get
// plain-language advice; anything else is shown as sent, shortened when very long.

const RULES: Array<[string[], string]> = [
  [['nothing to commit', 'all files are up to date'], 'Nothing to publish — there are no saved changes in Git yet.'],
  [
    ['no remote', 'remote is configured'],
    'Published locally, but there is no remote (GitHub) to push to. Add a remote in your repo settings.',
  ],
  [
    ['authentication', 'permission denied', 'could not read from remote'],
    'Git could not authenticate. Check your SSH key or HTTPS credentials for this repo.',
  ],
  [
    ['non-fast-forward', 'rejected'],
    'Push was rejected — someone else pushed first. Pull or sync in a terminal, then try again.',
  ],
  [
    ['could not reach', 'network', 'offline'],
    'You seem offline or the server could not be reached. Your work is still saved on this computer.',
  ],
];

const MAX_CHARS = 280;
const KEPT_CHARS = 277;

export function friendlyMessage(error: unknown): string {
  const message = String(error).trim();
  const lower = message.toLowerCase();
  for (const [needles, shown] of RULES) {
    if (needles.some((needle) => lower.includes(needle))) return shown;
  }
  // Conflicts are explained by the dialogs that show them; their text stays whole.
  if (lower.includes('conflict') || lower.includes('mtime')) return message;
  const chars = Array.from(message);
  return chars.length > MAX_CHARS ? `${chars.slice(0, KEPT_CHARS).join('')}…` : message;
}
