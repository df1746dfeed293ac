// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { useToasts } from './useToasts';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const messages = (result: { current: ReturnType<typeof useToasts> }) => result.current.toasts.map((t) => t.message);

it('keeps the three newest and lets each expire 6 s after its own creation', () => {
  const { result } = renderHook(() => useToasts());
  act(() => result.current.showToast('info', 'one'));
  act(() => vi.advanceTimersByTime(2000));
  act(() => {
    result.current.showToast('success', 'two');
    result.current.showToast('warning', 'three');
    result.current.showToast('error', 'four');
  });
  expect(messages(result)).toEqual(['four', 'three', 'two']);

  act(() => vi.advanceTimersByTime(5999));
  expect(messages(result)).toEqual(['four', 'three', 'two']);
  act(() => vi.advanceTimersByTime(1));
  expect(messages(result)).toEqual([]);
});

it('dismisses one toast early without touching the others', () => {
  const { result } = renderHook(() => useToasts());
  act(() => {
    result.current.showToast('info', 'a');
    result.current.showToast('info', 'b');
  });
  const first = result.current.toasts.find((t) => t.message === 'a');
  act(() => result.current.dismissToast(first?.id ?? ''));
  expect(messages(result)).toEqual(['b']);
  act(() => vi.advanceTimersByTime(6000));
  expect(messages(result)).toEqual([]);
});
