import { describe, expect, it } from 'vitest';
import {
  browseStartPath,
  imageExtensionOf,
  imageValue,
  initialFolderFor,
  initialFolderFromUrl,
  isChoosableImage,
  newImageRow,
  nextImageRowId,
  previewSourceKind,
  projectRelativeFolder,
  resultingImagePath,
  withRowImage,
} from './imageRules';

describe('initialFolderFromUrl', () => {
  it.each([
    ['/images/blog/a.jpg', 'public/images/blog'],
    ['src/assets/covers/x.png', 'src/assets/covers'],
    ['  /src/assets/x.png  ', 'src/assets'],
    ['cover.png', 'public/images'],
    ['/cover.png', 'public/images'],
    ['https://example.com/images/a.png', 'public/images'],
    ['data:image/png;base64,AAAA', 'public/images'],
    ['C:\\pics\\a.png', 'public/images'],
    ['//cdn.example.com/x.png', 'public/images'],
    ['./images/./a.png', 'public/images'],
    ['images//blog/a.png', 'public/images/blog'],
    ['images/blog/../team/a.png', 'public/images/team'],
    ['../../src/assets/a.png', 'src/assets'],
    ['src/a.png', 'src'],
    ['images/../a.png', 'public/images'],
  ])('%j → %j', (url, folder) => {
    expect(initialFolderFromUrl(url)).toBe(folder);
  });
});

describe('initialFolderFor', () => {
  it.each([
    ['/images/blog/a.jpg', 'src/assets', 'public/images/blog'],
    ['   ', 'src/assets', 'src/assets'],
    ['', '', 'public/images'],
  ])('url %j with upload folder %j → %j', (url, uploadDir, folder) => {
    expect(initialFolderFor(url, uploadDir)).toBe(folder);
  });
});

describe('resultingImagePath', () => {
  it.each([
    ['public/images', '', 'public/images'],
    ['  /public/images/ ', ' campaigns/summer ', 'public/images/campaigns/summer'],
    ['public\\images\\', '\\summer\\', 'public/images/summer'],
    ['', 'summer', 'summer'],
    ['  ', ' / ', ''],
  ])('%j + %j → %j', (folder, subfolder, path) => {
    expect(resultingImagePath(folder, subfolder)).toBe(path);
  });
});

describe('browseStartPath', () => {
  it.each([
    ['/site', 'public/images', '/site/public/images'],
    ['/site/', ' /src/assets/ ', '/site/src/assets'],
    ['C:\\site', 'public\\images', 'C:\\site/public/images'],
    ['/site', '', '/site'],
  ])('%j + %j → %j', (root, folder, start) => {
    expect(browseStartPath(root, folder)).toBe(start);
  });
});

describe('projectRelativeFolder', () => {
  it.each([
    ['/site', '/site/public/images', 'public/images'],
    ['/site/', '/site/src/assets/', 'src/assets'],
    ['C:\\site', 'C:\\site\\public\\pics', 'public/pics'],
    ['/site', '/site', null],
    ['/site', '/site/', null],
    ['/site', '/other/public', null],
    ['/site', '/site-old/public', null],
    ['/site', '/site/public/../../etc', null],
    ['/site', '/site/..', null],
  ])('root %j, chosen %j → %j', (root, chosen, relative) => {
    expect(projectRelativeFolder(root, chosen)).toBe(relative);
  });
});

describe('image extensions', () => {
  it.each([
    ['/Users/me/photo.JPG', 'jpg', true],
    ['C:\\pics\\a.png', 'png', true],
    ['/Users/me/shot.final.webp', 'webp', true],
    ['/Users/me/notes.txt', 'txt', false],
    ['/Users/me/.hidden', '', false],
    ['/Users/me/README', '', false],
    ['/Users/me.d/README', '', false],
    ['/Users/me/photo.', '', false],
  ])('%j has extension %j (image: %s)', (path, extension, choosable) => {
    expect(imageExtensionOf(path)).toBe(extension);
    expect(isChoosableImage(path)).toBe(choosable);
  });
});

describe('previewSourceKind', () => {
  it.each([
    ['', 'none'],
    ['   ', 'none'],
    ['https://example.com/a.png', 'direct'],
    ['HTTP://example.com/a.png', 'direct'],
    ['data:image/png;base64,AAAA', 'direct'],
    ['//cdn.example.com/a.png', 'project'],
    ['/images/a.png', 'project'],
    ['ftp://example.com/a.png', 'project'],
  ] as const)('%j → %s', (url, kind) => {
    expect(previewSourceKind(url)).toBe(kind);
  });
});

describe('image values', () => {
  it.each([
    [{ url: '/a.png', alt: 'A', caption: 'x' }, { url: '/a.png', alt: 'A' }],
    [{ url: '/a.png' }, { url: '/a.png', alt: '' }],
    [{ url: 7, alt: null }, { url: '', alt: '' }],
    ['/a.png', { url: '', alt: '' }],
    [['/a.png'], { url: '', alt: '' }],
    [null, { url: '', alt: '' }],
  ])('%j reads as %j', (value, image) => {
    expect(imageValue(value)).toEqual(image);
  });

  it.each([
    ['  x.png ', '', { url: 'x.png', alt: '' }],
    [' x.png', '  A cat ', { url: 'x.png', alt: 'A cat' }],
    ['   ', 'A cat', null],
  ])('the Add row %j / %j makes %j', (url, alt, row) => {
    expect(newImageRow(url, alt)).toEqual(row);
  });

  it('replaces only url and alt of the addressed row', () => {
    const list = [{ url: 'a', alt: 'A' }, { url: 'b', alt: 'B', width: 3 }, 'odd'];
    expect(withRowImage(list, 1, { url: 'n', alt: 'N' })).toEqual([list[0], { url: 'n', alt: 'N', width: 3 }, 'odd']);
    expect(withRowImage(list, 2, { url: 'n', alt: 'N' })).toEqual([list[0], list[1], { url: 'n', alt: 'N' }]);
    expect(withRowImage(list, 3, { url: 'n', alt: 'N' })).toBe(list);
  });
});

it('hands out fresh row ids in the r<n> form', () => {
  const first = nextImageRowId();
  const second = nextImageRowId();
  expect(first).toMatch(/^r\d+$/);
  expect(Number(second.slice(1))).toBe(Number(first.slice(1)) + 1);
});
