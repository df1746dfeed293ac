import { describe, expect, it } from 'vitest';
import { countWords, readingTime, wordCountText } from './wordCount';

describe('countWords', () => {
  it.each([
    ['empty body', '', 0],
    ['white space only', ' \n\t\n', 0],
    ['plain prose across lines', 'One two\nthree   four', 4],
    ['heading and list marks are not words', '# Title\n\n- one\n* two\n> quoted', 4],
    ['a link counts its text and URL as one run', '[Read more](https://x.io)', 3],
    ['image and emphasis marks', '![alt](a.png) **bold** _it_', 4],
    ['hyphens split words', 'well-known', 2],
    ['a fenced block counts as nothing', 'Before\n```js\nconst a = 1;\nlet b;\n```\nafter', 2],
    ['an inline code span counts as nothing', 'Run `npm install --save` now', 2],
    ['an unclosed fence leaves the text counted', 'a ``` b c', 4],
    ['empty backtick pairs are not code spans', 'a `` b', 3],
  ])('%s', (_name, body, count) => {
    expect(countWords(body)).toBe(count);
  });
});

describe('readingTime', () => {
  it.each([
    [0, '< 1 min read'],
    [199, '< 1 min read'],
    [200, '1 min read'],
    [201, '2 min read'],
    [400, '2 min read'],
    [401, '3 min read'],
  ])('%i words: %s', (count, text) => {
    expect(readingTime(count)).toBe(text);
  });
});

describe('wordCountText', () => {
  const words = (n: number) => Array.from({ length: n }, () => 'w').join(' ');
  it.each([
    ['', '0 words · < 1 min read'],
    ['hello', '1 word · < 1 min read'],
    [words(2), '2 words · < 1 min read'],
    [words(400), '400 words · 2 min read'],
    [words(401), '401 words · 3 min read'],
    [words(1234), '1,234 words · 7 min read'],
  ])('%#: %s', (body, text) => {
    expect(wordCountText(body, 'en-US')).toBe(text);
  });

  it('groups digits the locale’s way', () => {
    expect(wordCountText(words(1234), 'de-DE')).toBe('1.234 words · 7 min read');
  });
});
