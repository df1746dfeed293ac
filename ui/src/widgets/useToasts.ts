import { useCallback, useEffect, useRef, useState } from 'react';
import { newToastId, TOAST_LIFETIME_MS, withToast, type Toast, type ToastLevel } from '../lib/toasts';

export type ShowToast = (level: ToastLevel, message: string) => void;

// Each toast has its own timer from its creation; dropping one early also drops its timer.
export function useToasts(): { toasts: Toast[]; showToast: ShowToast; dismissToast: (id: string) => void } {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());

  const dismissToast = useCallback((id: string) => {
    const timer = timers.current.get(id);
    if (timer !== undefined) clearTimeout(timer);
    timers.current.delete(id);
    setToasts((list) => list.filter((toast) => toast.id !== id));
  }, []);

  const showToast = useCallback<ShowToast>(
    (level, message) => {
      const now = Date.now();
      const toast: Toast = { id: newToastId(now), level, message, createdAt: now };
      timers.current.set(toast.id, setTimeout(() => dismissToast(toast.id), TOAST_LIFETIME_MS));
      setToasts((list) => withToast(list, toast));
    },
    [dismissToast],
  );

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach((timer) => clearTimeout(timer));
  }, []);

  return { toasts, showToast, dismissToast };
}
