// Polls until a condition holds: every `intervalMs`, giving up after `timeoutMs`.
export function waitUntil(check: () => boolean, intervalMs: number, timeoutMs: number): Promise<boolean> {
  if (check()) return Promise.resolve(true);
  return new Promise((resolve) => {
    let waited = 0;
    const timer = setInterval(() => {
      waited += intervalMs;
      if (check()) {
        clearInterval(timer);
        resolve(true);
      } else if (waited >= timeoutMs) {
        clearInterval(timer);
        resolve(false);
      }
    }, intervalMs);
  });
}
