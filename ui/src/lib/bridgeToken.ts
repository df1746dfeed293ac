// The bridge's access token. The core prints the page's address with the token in the
// fragment (`/#token=<64 hex>`), which browsers never send to any server. The page moves it
// into its own session storage (kept per origin, so per port) and out of the address bar, so
// it is neither bookmarked nor shown.

const STORAGE_KEY = 'tessaline.token';
const TOKEN_PATTERN = /^[0-9a-f]{64}$/;

export const NO_TOKEN =
  'This page has no access token. Open the address Tessaline printed when it started.';

/**
 * Splits a location fragment into the token it carries (if well formed) and what remains of
 * the fragment without it.
 */
export function tokenFromFragment(hash: string): { token: string | null; rest: string } {
  const text = hash.startsWith('#') ? hash.slice(1) : hash;
  const kept: string[] = [];
  let token: string | null = null;
  for (const part of text.split('&')) {
    if (part.startsWith('token=')) {
      const value = part.slice('token='.length);
      if (TOKEN_PATTERN.test(value)) token = value;
    } else if (part !== '') {
      kept.push(part);
    }
  }
  return { token, rest: kept.length > 0 ? `#${kept.join('&')}` : '' };
}

function storage(): Storage | null {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null; // storage can be switched off
  }
}

let cached: string | null = null;

/**
 * The token of this page: taken once from the address (which is then rewritten without it)
 * and kept in session storage across reloads. Null when the page was opened without one.
 */
export function bridgeToken(): string | null {
  if (cached) return cached;
  const location = globalThis.location;
  if (location && location.hash.includes('token=')) {
    const { token, rest } = tokenFromFragment(location.hash);
    globalThis.history?.replaceState(
      globalThis.history.state,
      '',
      `${location.pathname}${location.search}${rest}`,
    );
    if (token) storage()?.setItem(STORAGE_KEY, token);
  }
  cached = storage()?.getItem(STORAGE_KEY) ?? null;
  return cached;
}
