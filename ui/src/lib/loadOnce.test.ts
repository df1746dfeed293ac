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

  it('tells its listeners when the value arrives, not before, and not once they left', async () => {
    let finish: (value: string) => void = () => undefined;
    const loader = loadOnce(() => new Promise<string>((resolve) => (finish = resolve)));
    const heard: (string | null)[] = [];
    loader.subscribe(() => heard.push(loader.loaded()));
    const gone = vi.fn();
    loader.subscribe(gone)();
    const loading = loader.load();
    expect(heard).toEqual([]);
    finish('code');
    await loading;
    expect(heard).toEqual(['code']);
    expect(gone).not.toHaveBeenCalled();
  });
});
