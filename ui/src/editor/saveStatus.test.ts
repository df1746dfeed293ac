import { describe, expect, it } from 'vitest';
import { saveStatusText, type SaveStatusState } from './saveStatus';

const NOW = 1_000_000_000;
const idle: SaveStatusState = { saveError: null, saving: false, autosavePending: false, dirty: false, lastSavedAt: NOW };

describe('saveStatusText', () => {
  it.each<[string, Partial<SaveStatusState>, string]>([
    ['saving', { saving: true }, 'Saving…'],
    ['saving wins over pending edits', { saving: true, autosavePending: true, dirty: true }, 'Saving…'],
    ['pending and dirty', { autosavePending: true, dirty: true }, 'Unsaved…'],
    ['pending but clean again', { autosavePending: true, dirty: false }, 'Saved just now'],
    ['dirty without a pending autosave', { dirty: true }, 'Saved just now'],
    ['never saved', { lastSavedAt: null }, '…'],
  ])('%s', (_name, patch, text) => {
    expect(saveStatusText({ ...idle, ...patch }, NOW)).toEqual({ kind: 'text', text });
  });

  it('shows a failed save as a retry button, before anything else', () => {
    const state = { ...idle, saveError: 'disk full', saving: true, autosavePending: true, dirty: true };
    expect(saveStatusText(state, NOW)).toEqual({ kind: 'error', text: 'Save failed — retry' });
  });

  it.each([
    [0, 'Saved just now'],
    [7_999, 'Saved just now'],
    [8_000, 'Saved 8s ago'],
    [59_999, 'Saved 59s ago'],
    [60_000, 'Saved 1m ago'],
    [3_599_999, 'Saved 59m ago'],
    [3_600_000, 'Saved 1h ago'],
    [26 * 3_600_000 + 1, 'Saved 26h ago'],
    [-5_000, 'Saved just now'],
  ])('%i ms after the save: %s', (age, text) => {
    expect(saveStatusText(idle, NOW + age).text).toBe(text);
  });
});
