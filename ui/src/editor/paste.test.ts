import { describe, expect, it } from 'vitest';
import { codeSignalCount, dedent, detectLanguage, fencedPasteText, shouldFence } from './paste';

describe('codeSignalCount', () => {
  it.each([
    ['plain prose', 'We went to the sea.\nIt was cold', 0],
    ['indented line', 'a\n  b', 1],
    ['one space is not an indent', 'a\n b', 0],
    ['blank lines are not an indent', 'a\n\n\n\nb', 0],
    ['brace at line end, trailing space allowed', 'if (x) {  \n', 1],
    ['semicolon in mid-line does not count', 'a; b', 0],
    ['arrow', 'x => y', 1],
    ['bare tag', 'a </p> b', 1],
    ['tag with attributes is not bare', '<div id="x">', 0],
    ['"<" followed by a space is not a tag', 'a < b > c', 0],
    ['keyword as a whole word', 'return it', 1],
    ['keyword inside a word', 'constant letters', 0],
    ['all four', 'function f() {\n    return <b>1</b>;\n}', 4],
    ['CRLF line ends', 'a {\r\n  b\r\n', 2],
  ])('%s', (_name, text, count) => {
    expect(codeSignalCount(text)).toBe(count);
  });
});

describe('shouldFence', () => {
  it.each([
    ['two lines with two signals', 'const a = 1;\nconst b = 2;', true],
    ['one-line snippet full of signals', 'export const f = () => { return 1; }', false],
    ['one line with blank lines around it', '\n\nconst a = 1;\n\n', false],
    ['two lines with one signal', 'const a\nb', false],
    ['prose over several lines', 'Dear all,\nthanks for coming.\nSee you', false],
  ])('%s', (_name, text, expected) => {
    expect(shouldFence(text)).toBe(expected);
  });
});

describe('detectLanguage', () => {
  it.each([
    ['json object', '{\n  "name": "site",\n  "private": true\n}', 'json'],
    ['json array of objects', '  [{"id" : 1}]  ', 'json'],
    ['braces without a quoted key are not json', '{ a: 1 }', ''],
    ['npm command', 'npm install', 'bash'],
    ['prompt', '$ ls -la', 'bash'],
    ['command on a later line', '# set up\ngit clone x\ncd x', 'bash'],
    ['"npm" inside a line is not a command', 'run npm install', ''],
    ['className', '<div className="x" />', 'tsx'],
    ['import ... from', "import { a } from './a';", 'tsx'],
    ['interface', 'interface Props { a: string }', 'tsx'],
    ['type alias', 'type Id = string;', 'tsx'],
    ['component tag', 'return <Card />;', 'tsx'],
    ['html tags', '<ul>\n  <li>One</li>\n</ul>', 'html'],
    ['doctype in any case', '<!doctype html>', 'html'],
    ['"<p" starting a longer tag name is not p', '<pre>x</pre>', ''],
    ['css rule', '.card {\n  color: red;\n}', 'css'],
    ['css at-rule', '@media (min-width: 40em) {\n  .a { margin: 0; }\n}', 'css'],
    ['element selector', 'a:hover { text-decoration: none; }', 'css'],
    ['css with a child combinator is not css', '.a > .b { color: red; }', ''],
    ['python def', 'def greet(name):\n    print(name)', 'python'],
    ['python import line', 'import os\nprint(os.name)', 'python'],
    ['self', 'return self.value', 'python'],
    ['js const', 'const a = 1;\nconsole.log(a);', 'js'],
    ['js function', 'function f() {}', 'js'],
    ['prose', 'Nothing to see here.', ''],
  ])('%s', (_name, text, language) => {
    expect(detectLanguage(text)).toBe(language);
  });

  // Several rules can fit one snippet; the first in the list must win.
  it.each([
    ['json before tsx', '{ "onClick": "() => go()" }', 'json'],
    ['bash before tsx', 'npm run build\nconst f = () => 1;', 'bash'],
    ['tsx before html', '<div className="a">\n  <span />\n</div>', 'tsx'],
    ['tsx before js', 'const f = (a) => a;', 'tsx'],
    ['html before css', '<style>\n  .a { color: red; }\n</style>\n<p>x</p>', 'html'],
    ['css before python', '.self { color: red; }', 'css'],
    ['python before js', 'def f(self):\n    var = 1', 'python'],
  ])('%s', (_name, text, language) => {
    expect(detectLanguage(text)).toBe(language);
  });
});

describe('dedent', () => {
  it.each([
    ['common indent removed', '    a\n      b\n    c', 'a\n  b\nc'],
    ['first line without indent is left out of the measure', 'foo() {\n    a;\n  }', 'foo() {\n  a;\n}'],
    ['an indented first line is measured', '  a\n    b', 'a\n  b'],
    ['blank lines become empty', '    a\n  \n    b', 'a\n\nb'],
    ['blank lines do not lower the indent', '\t\ta\n\n\t\tb', 'a\n\nb'],
    ['nothing shared: unchanged', 'a\n  b\nc', 'a\n  b\nc'],
    ['nothing shared keeps blank lines as they are', 'a\n  \nb', 'a\n  \nb'],
    ['single line is kept', '   x', 'x'],
    ['CRLF and CR become LF', '  a\r\n  b\r  c', 'a\nb\nc'],
  ])('%s', (_name, text, expected) => {
    expect(dedent(text)).toBe(expected);
  });
});

describe('fencedPasteText', () => {
  const code = '    const a = 1;\n    const b = 2;\n\n';
  it.each([
    ['on an empty line', '', '', '```js\nconst a = 1;\nconst b = 2;\n```\n'],
    ['blank text before the cursor counts as empty', '   ', '  ', '```js\nconst a = 1;\nconst b = 2;\n```\n'],
    ['after text on the line', 'See:', '', '\n\n```js\nconst a = 1;\nconst b = 2;\n```\n'],
    ['before text on the line', '', ' more', '```js\nconst a = 1;\nconst b = 2;\n```\n\n'],
  ])('%s', (_name, before, after, expected) => {
    expect(fencedPasteText(code, before, after)).toBe(expected);
  });

  it('leaves the info string empty when no language is found', () => {
    expect(fencedPasteText('x {\n  y\n}', '', '')).toBe('```\nx {\n  y\n}\n```\n');
  });

  it('normalises CRLF in the pasted code', () => {
    expect(fencedPasteText('let a;\r\nlet b;\r\n', '', '')).toBe('```js\nlet a;\nlet b;\n```\n');
  });
});
