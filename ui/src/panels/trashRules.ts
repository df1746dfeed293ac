// What the Trash panel lists and says.

export type { TrashEntry } from '../lib/commands';

export const TRASH_EMPTY_TEXT = 'Trash is empty.';

export function trashCountText(n: number): string {
  return n === 1 ? '1 item' : `${n} items`;
}
