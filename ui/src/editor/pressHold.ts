// A click that moves the caret would reveal or hide marks at once, and the text would move
// under the pointer between the presses of a double click. So from the moment a button goes
// down the shown text holds still, until the pointer has clearly moved on, no further press
// came within a double click's time, a key moved the selection or the text changed; only then
// do the marks follow the selection.

export type Hold = { down: boolean; x: number; y: number } | null;

export type HoldEvent =
  | { kind: 'down'; x: number; y: number }
  | { kind: 'up' }
  // `pressed`: the button is still down (a drop ends a drag without a button-up).
  | { kind: 'move'; x: number; y: number; pressed: boolean }
  // The text changed, or the selection moved by other means than the pointer.
  | { kind: 'edit' }
  // CLICK_SETTLE_MS passed since the button came up.
  | { kind: 'settle' };

/** How far (px) the pointer may drift from the last press and still be clicking the same spot. */
export const CLICK_SLOP = 6;

/** How long after a button-up another press may still count as the same click (desktop
 * systems' double-click time is 400 to 500 ms by default). */
export const CLICK_SETTLE_MS = 600;

export function nextHold(hold: Hold, event: HoldEvent): Hold {
  switch (event.kind) {
    case 'down':
      return { down: true, x: event.x, y: event.y };
    case 'up':
      return hold && { ...hold, down: false };
    case 'move': {
      if (!hold || (hold.down && event.pressed)) return hold;
      const up = hold.down ? { ...hold, down: false } : hold;
      return Math.hypot(event.x - hold.x, event.y - hold.y) > CLICK_SLOP ? null : up;
    }
    case 'edit':
    case 'settle':
      return hold?.down ? hold : null;
  }
}

type Span = { from: number; to: number };

/**
 * What to show while a hold lasts: inside the ranges that were on screen when it began, what
 * was shown then; elsewhere (lines scrolled into view since), what is decided now.
 */
export function keepHeld<D extends Span>(fresh: readonly D[], held: readonly D[], ranges: readonly Span[]): D[] {
  const inside = (d: Span) => ranges.some((r) => r.from <= d.from && d.to <= r.to);
  return [...held, ...fresh.filter((d) => !inside(d))].sort((a, b) => a.from - b.from || a.to - b.to);
}
