import { useCallback, useEffect, useState } from 'react';
import { isDarkAppearance, nextThemePreference, readThemePreference, type ThemePreference } from '../lib/theme';
import { LOCAL_KEYS, readLocal, writeLocal } from './store';

const DARK_QUERY = '(prefers-color-scheme: dark)';

function systemIsDark(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia(DARK_QUERY).matches;
}

function apply(preference: ThemePreference): boolean {
  const dark = isDarkAppearance(preference, systemIsDark());
  document.documentElement.classList.toggle('dark', dark);
  return dark;
}

// The preference, applied to the document root at once and again whenever the system's
// appearance changes.
export function useTheme() {
  const [preference, setPreferenceState] = useState<ThemePreference>(() =>
    readThemePreference(readLocal(LOCAL_KEYS.theme)),
  );
  const [dark, setDark] = useState(() => apply(preference));

  useEffect(() => {
    setDark(apply(preference));
    if (typeof window.matchMedia !== 'function') return undefined;
    const media = window.matchMedia(DARK_QUERY);
    const follow = () => setDark(apply(readThemePreference(readLocal(LOCAL_KEYS.theme))));
    media.addEventListener('change', follow);
    return () => media.removeEventListener('change', follow);
  }, [preference]);

  const setPreference = useCallback((next: ThemePreference) => {
    writeLocal(LOCAL_KEYS.theme, next);
    setPreferenceState(next);
  }, []);

  const cycle = useCallback(() => {
    setPreferenceState((current) => {
      const next = nextThemePreference(current);
      writeLocal(LOCAL_KEYS.theme, next);
      return next;
    });
  }, []);

  // After the stored copy of the local preferences was put back at start.
  const reread = useCallback(() => setPreferenceState(readThemePreference(readLocal(LOCAL_KEYS.theme))), []);

  return { preference, dark, setPreference, cycle, reread };
}
