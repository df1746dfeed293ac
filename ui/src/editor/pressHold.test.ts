import { describe, expect, it } from 'vitest';
import { CLICK_SLOP, type Hold, type HoldEvent, keepHeld, nextHold } from './pressHold';

const down = (x = 100, y = 50): HoldEvent => ({ kind: 'down', x, y });
const up: HoldEvent = { kind: 'up' };
const move = (x: number, y = 50, pressed = false): HoldEvent => ({ kind: 'move', x, y, pressed });
const edit: HoldEvent = { kind: 'edit' };
const settle: HoldEvent = { kind: 'settle' };

describe('nextHold', () => {
  const cases: Array<[string, HoldEvent[], Hold]> = [
    ['nothing pressed', [move(500), edit], null],
    ['a press holds', [down()], { down: true, x: 100, y: 50 }],
    ['still held after the button comes up', [down(), up], { down: false, x: 100, y: 50 }],
    ['a double click at one spot', [down(), up, down(101, 51), up], { down: false, x: 101, y: 51 }],
    ['a small drift between the presses', [down(), up, move(100 + CLICK_SLOP, 50)], { down: false, x: 100, y: 50 }],
    ['the pointer moving on ends it', [down(), up, move(100 + CLICK_SLOP + 1, 50)], null],
    ['a drag keeps it while the button is down', [down(), move(400, 300, true)], { down: true, x: 100, y: 50 }],
    ['a drag ends it once released away', [down(), move(400, 300, true), up, move(401, 300)], null],
    ['a button-up that never came (a drop) counts as up', [down(), move(400, 300, false)], null],
    ['typing after a click ends it', [down(), up, edit], null],
    ['an edit during a press waits for the button', [down(), edit], { down: true, x: 100, y: 50 }],
    ['a click that settles without a second press ends it', [down(), up, settle], null],
    ['a long press does not settle', [down(), settle], { down: true, x: 100, y: 50 }],
  ];
  it.each(cases)('%s', (_name, events, expected) => {
    expect(events.reduce<Hold>(nextHold, null)).toEqual(expected);
  });
});

describe('keepHeld', () => {
  type D = { from: number; to: number; what: string };
  const d = (from: number, to: number, what: string): D => ({ from, to, what });
  const cases: Array<[string, D[], D[], Array<{ from: number; to: number }>, D[]]> = [
    [
      'inside the held range the old decisions stay, however the new ones differ',
      [d(12, 20, 'new')],
      [d(2, 4, 'old'), d(30, 40, 'old')],
      [{ from: 0, to: 50 }],
      [d(2, 4, 'old'), d(30, 40, 'old')],
    ],
    [
      'lines scrolled into view since get the new decisions',
      [d(10, 12, 'new'), d(60, 62, 'new')],
      [d(10, 14, 'old')],
      [{ from: 0, to: 50 }],
      [d(10, 14, 'old'), d(60, 62, 'new')],
    ],
    [
      'several held ranges',
      [d(5, 6, 'new'), d(25, 26, 'new'), d(45, 46, 'new')],
      [],
      [
        { from: 0, to: 10 },
        { from: 40, to: 50 },
      ],
      [d(25, 26, 'new')],
    ],
  ];
  it.each(cases)('%s', (_name, fresh, held, ranges, expected) => {
    expect(keepHeld(fresh, held, ranges)).toEqual(expected);
  });
});
