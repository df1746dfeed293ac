// Notices in the corner: the newest first, never more than three.

export type ToastLevel = 'info' | 'success' | 'warning' | 'error';
export type Toast = { id: string; level: ToastLevel; message: string; createdAt: number };

export const TOAST_LIMIT = 3;
export const TOAST_LIFETIME_MS = 6000;

export function withToast(toasts: Toast[], toast: Toast): Toast[] {
  return [toast, ...toasts].slice(0, TOAST_LIMIT);
}

export function newToastId(now: number, random: () => number = Math.random): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `${now}-${random().toString(36).slice(2, 10)}`;
}
