import { describe, expect, it } from 'vitest';
import { isImageFile } from './imageFiles';

describe('isImageFile', () => {
  it.each<[string, string, boolean]>([
    ['image/png', 'shot.png', true],
    ['image/x-custom', 'blob', true],
    ['', 'photo.JPEG', true],
    ['', 'scan.heic', true],
    ...['jpg', 'gif', 'webp', 'svg', 'avif', 'heif'].map((ext): [string, string, boolean] => ['', `a.${ext}`, true]),
    ['application/octet-stream', 'icon.Svg', true],
    ['text/plain', 'notes.txt', false],
    ['', 'png', false],
    ['', 'archive.png.zip', false],
    ['application/pdf', 'paper.pdf', false],
  ])('type %j, name %j: %s', (type, name, expected) => {
    expect(isImageFile({ type, name })).toBe(expected);
  });
});
