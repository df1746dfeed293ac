// Word count and reading time for the header, computed from the body text alone.
//
// The rule: fenced blocks (``` to the next ```) and inline code spans (` to the next `, across
// lines) count as nothing, the Markdown punctuation `#>*_[]()!-` separates words like white space,
// and every other run of non-space characters is a word. A fence or a span that never closes is
// plain text. The counter reads the text once, in chunks (the editor's lines need not be joined
// into one string), with no regular expression: a long entry is counted in a few milliseconds.

const WORDS_PER_MINUTE = 200;

const TICK = 0x60;

// Separators: JavaScript's white space (as `\s` reads it) and the Markdown punctuation.
function separates(code: number): boolean {
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0x7f) {
    // # ! ( ) * - > [ ] _
    return code === 0x23 || code === 0x21 || code === 0x28 || code === 0x29 || code === 0x2a || code === 0x2d ||
      code === 0x3e || code === 0x5b || code === 0x5d || code === 0x5f;
  }
  if (code < 0xa0) return false;
  return (
    code === 0xa0 || code === 0x1680 || (code >= 0x2000 && code <= 0x200a) || code === 0x2028 || code === 0x2029 ||
    code === 0x202f || code === 0x205f || code === 0x3000 || code === 0xfeff
  );
}

const OUT = 0;
const TICK_ONLY = 1; // a span opened by a backtick, nothing after it yet
const SPAN = 2; // a span with content, waiting for its closing backtick

// Words of the text outside fences, with inline spans taken out. While a span is open, its words
// are kept apart: dropped when it closes, counted when the text ends first.
class SpanCounter {
  mode = OUT;
  inWord = false;
  words = 0;
  pending = 0;

  copy(): SpanCounter {
    const other = new SpanCounter();
    other.mode = this.mode;
    other.inWord = this.inWord;
    other.words = this.words;
    other.pending = this.pending;
    return other;
  }

  tick() {
    if (this.mode === SPAN) {
      this.mode = OUT;
      this.pending = 0;
      this.inWord = false;
      return;
    }
    // Two backticks in a row: the first is text, the second may open a span.
    if (this.mode === TICK_ONLY) this.words += this.pending;
    this.pending = this.inWord ? 0 : 1;
    this.inWord = true;
    this.mode = TICK_ONLY;
  }

  other(code: number) {
    const word = !separates(code);
    if (this.mode === OUT) {
      if (word && !this.inWord) this.words += 1;
    } else {
      this.mode = SPAN;
      if (word && !this.inWord) this.pending += 1;
    }
    this.inWord = word;
  }

  // A removed fence stands for one space.
  space() {
    this.other(0x20);
  }

  total(): number {
    return this.mode === OUT ? this.words : this.words + this.pending;
  }
}

// Reads the text in any number of chunks. Fences go first: the text inside an open fence is also
// read by a copy of the span counter as plain text, the count that holds if the fence never closes.
export class WordCounter {
  private main = new SpanCounter();
  private unclosed: SpanCounter | null = null;
  // Backticks in a row not yet given to a counter: outside a fence they may open one.
  private ticks = 0;

  feed(chunk: string): this {
    for (let i = 0; i < chunk.length; i++) {
      const code = chunk.charCodeAt(i);
      const shadow = this.unclosed;
      if (shadow === null) {
        if (code === TICK) {
          this.ticks += 1;
          if (this.ticks === 3) {
            this.ticks = 0;
            const fenced = this.main.copy();
            fenced.tick();
            fenced.tick();
            fenced.tick();
            this.unclosed = fenced;
          }
          continue;
        }
        for (; this.ticks > 0; this.ticks--) this.main.tick();
        this.main.other(code);
      } else if (code === TICK) {
        shadow.tick();
        this.ticks += 1;
        if (this.ticks === 3) {
          this.ticks = 0;
          this.unclosed = null;
          this.main.space();
        }
      } else {
        this.ticks = 0;
        shadow.other(code);
      }
    }
    return this;
  }

  total(): number {
    if (this.unclosed !== null) return this.unclosed.total();
    const rest = this.main.copy();
    for (let n = this.ticks; n > 0; n--) rest.tick();
    return rest.total();
  }
}

// Code is not prose: fenced blocks and inline spans count as nothing, and the Markdown
// punctuation that would glue onto words (or stand alone as a "word") is blanked first.
export function countWords(body: string): number {
  return new WordCounter().feed(body).total();
}

// The editor's text as it is stored, line by line: `iter()` gives lines and line breaks apart.
export function countWordsInChunks(chunks: Iterable<string>): number {
  const counter = new WordCounter();
  for (const chunk of chunks) counter.feed(chunk);
  return counter.total();
}

export function readingTime(count: number): string {
  if (count < WORDS_PER_MINUTE) return '< 1 min read';
  return `${Math.ceil(count / WORDS_PER_MINUTE)} min read`;
}

// A number format is slow to build (tens of milliseconds the first time): one per locale.
const formats = new Map<string | undefined, Intl.NumberFormat>();

function grouped(count: number, locale: string | undefined): string {
  let format = formats.get(locale);
  if (format === undefined) {
    format = new Intl.NumberFormat(locale);
    formats.set(locale, format);
  }
  return format.format(count);
}

// Without a locale the digit grouping follows the user's own.
export function wordCountLabel(count: number, locale?: string): string {
  const noun = count === 1 ? 'word' : 'words';
  return `${grouped(count, locale)} ${noun} · ${readingTime(count)}`;
}

export function wordCountText(body: string, locale?: string): string {
  return wordCountLabel(countWords(body), locale);
}
