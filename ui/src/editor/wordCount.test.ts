import { describe, expect, it } from 'vitest';
import { countWords, countWordsInChunks, readingTime, wordCountText } from './wordCount';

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

// The rule as first written, four regular expressions over the whole text: the counter must agree
// with it on any text, whole or in chunks.
function countByExpressions(body: string): number {
  const prose = body
    .replace(/```[\s\S]*?```/g, ' ')
    .replace(/`[^`]+`/g, ' ')
    .replace(/[#>*_[\]()!-]/g, ' ')
    .trim();
  return prose.match(/\S+/g)?.length ?? 0;
}

// A small seeded generator, so a failure prints a case that can be replayed.
function random(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const PIECES = ['`', '``', '```', '````', ' ', '\n', '\t', '\u00a0', '\u3000', '-', '#', '> ', '*', '_', '[', '](', ')', '!', 'é', 'Ωμέγα', '日本語', '🙂', 'word', 'x'];

function randomText(next: () => number, pieces: number): string {
  let text = '';
  for (let i = 0; i < pieces; i++) text += PIECES[Math.floor(next() * PIECES.length)];
  return text;
}

describe('countWords agrees with the regular expressions', () => {
  it.each([
    ['a span across lines', 'a `b\nc` d'],
    ['a span around a fence', '`a ```x``` b`'],
    ['an unclosed span after a fence', '`a ```x``` b'],
    ['an unclosed fence keeps its spans', 'a ```b `c` d'],
    ['six backticks are an empty fence', 'a``````b'],
    ['five backticks are text', 'a`````b'],
    ['seven backticks leave one', 'x```````y`z`'],
    ['a fence closed by a longer run', '```\ncode\n````tail` w'],
    ['backticks at the very end', 'word ``'],
    ['non-ASCII white space', 'α\u2003β\u3000γ\ufeffδ'],
  ])('%s', (_name, body) => {
    expect(countWords(body)).toBe(countByExpressions(body));
  });

  it('on random texts, whole and cut into random chunks', () => {
    for (let seed = 1; seed <= 3000; seed++) {
      const next = random(seed);
      const text = randomText(next, 1 + Math.floor(next() * 40));
      const chunks: string[] = [];
      for (let at = 0; at < text.length; ) {
        const size = 1 + Math.floor(next() * 6);
        chunks.push(text.slice(at, at + size));
        at += size;
      }
      const expected = countByExpressions(text);
      expect({ seed, text, count: countWords(text) }).toEqual({ seed, text, count: expected });
      expect({ seed, text, count: countWordsInChunks(chunks) }).toEqual({ seed, text, count: expected });
    }
  });
});
