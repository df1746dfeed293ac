// Which overlay Escape closes when several are open: a fixed order, not the order of opening.

export type OverlayName =
  | 'confirm'
  | 'file-changed'
  | 'entry-dialog'
  | 'shortcuts'
  | 'publish'
  | 'update'
  | 'find'
  | 'trash'
  | 'history';

export const ESCAPE_ORDER: readonly OverlayName[] = [
  'confirm',
  'file-changed',
  'entry-dialog',
  'shortcuts',
  'publish',
  'update',
  'find',
  'trash',
  'history',
];

export function escapeTarget(open: Partial<Record<OverlayName, boolean>>): OverlayName | null {
  return ESCAPE_ORDER.find((name) => open[name] === true) ?? null;
}
