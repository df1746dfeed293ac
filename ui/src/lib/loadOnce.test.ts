import { describe, expect, it, vi } from 'vitest';
import { loadOnce } from './loadOnce';

describe('loadOnce', () => {
  it('loads once for every caller, then hands the value out at once', async () => {
    const load = vi.fn(async () => 'code');
    const loader = loadOnce(load);
    expect(loader.loaded()).toBeNull();
    const [first, second] = await Promise.all([loader.load(), loader.load()]);
    expect([first, second, loader.loaded()]).toEqual(['code', 'code', 'code']);
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('tries again after a failed load', async () => {
    const load = vi.fn().mockRejectedValueOnce(new Error('gone')).mockResolvedValueOnce('code');
    const loader = loadOnce<string>(load);
    await expect(loader.load()).rejects.toThrow('gone');
    expect(loader.loaded()).toBeNull();
    await expect(loader.load()).resolves.toBe('code');
    expect(load).toHaveBeenCalledTimes(2);
  });
});
