// Code loaded once, when first needed: one promise shared while it loads, the value kept for
// synchronous use after, and a failed load (the app updated underneath, say) tried again the
// next time it is asked for. `subscribe` hears when the value arrives, whoever asked for it
// (React's useSyncExternalStore with `loaded`).
export type Loader<T> = { load: () => Promise<T>; loaded: () => T | null; subscribe: (listener: () => void) => () => void };

export function loadOnce<T>(load: () => Promise<T>): Loader<T> {
  let value: T | null = null;
  let pending: Promise<T> | null = null;
  const listeners = new Set<() => void>();
  return {
    load: () => {
      pending ??= load().then(
        (loaded) => {
          value = loaded;
          for (const listener of [...listeners]) listener();
          return loaded;
        },
        (error: unknown) => {
          pending = null;
          throw error;
        },
      );
      return pending;
    },
    loaded: () => value,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
