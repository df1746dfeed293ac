// Code loaded once, when first needed: one promise shared while it loads, the value kept for
// synchronous use after, and a failed load (the app updated underneath, say) tried again the
// next time it is asked for.
export type Loader<T> = { load: () => Promise<T>; loaded: () => T | null };

export function loadOnce<T>(load: () => Promise<T>): Loader<T> {
  let value: T | null = null;
  let pending: Promise<T> | null = null;
  return {
    load: () => {
      pending ??= load().then(
        (loaded) => (value = loaded),
        (error: unknown) => {
          pending = null;
          throw error;
        },
      );
      return pending;
    },
    loaded: () => value,
  };
}
