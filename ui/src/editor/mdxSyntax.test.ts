import { LanguageDescription } from '@codemirror/language';
import { languages } from '@codemirror/language-data';
import { beforeAll, describe, expect, it } from 'vitest';
import { bodyMarkdown } from './liveDecorations';
import { type BodyDialect, dialectOf, directiveFence, isEsmStart, scanJsxFlow } from './mdxSyntax';

describe('dialectOf', () => {
  it.each([
    ['docs/en/intro.mdx', 'mdx'],
    ['docs/en/INTRO.MDX', 'mdx'],
    ['blog/post.md', 'md'],
    ['blog/mdx-tips.md', 'md'],
    [null, 'md'],
  ] as const)('%s is %s', (path, dialect) => expect(dialectOf(path)).toBe(dialect));
});

describe('isEsmStart', () => {
  it.each([
    ["import Card from '../components/Card.astro';", true],
    ['import { Tabs, TabItem } from "@astrojs/starlight/components";', true],
    ['import{a}from"b"', true],
    ["import * as icons from './icons';", true],
    ['import', true],
    ['export const title = "Hi";', true],
    ['export default function Layout() {}', true],
    ['export {', true],
    ['important things first', false],
    ['exports are listed below', false],
    ['Import the file', false],
    ['  import x from "y"', false],
  ])('%s', (text, expected) => expect(isEsmStart(text)).toBe(expected));
});

describe('directiveFence', () => {
  const parts = (text: string) => directiveFence(text)?.map((p) => [p.kind, text.slice(p.from, p.to)]) ?? null;
  it.each([
    [':::note', [['DirectiveMark', ':::'], ['DirectiveName', 'note']]],
    [
      ':::caution[Mind the gap]{icon="warning"}',
      [
        ['DirectiveMark', ':::'],
        ['DirectiveName', 'caution'],
        ['DirectiveLabel', '[Mind the gap]'],
        ['DirectiveAttributes', '{icon="warning"}'],
      ],
    ],
    ['::::tip ', [['DirectiveMark', '::::'], ['DirectiveName', 'tip']]],
    ['::: note', [['DirectiveMark', ':::'], ['DirectiveName', 'note']]],
    [':::', [['DirectiveMark', ':::']]],
    [':::   ', [['DirectiveMark', ':::']]],
    ['::note', null],
    [':::note and some prose', null],
    [':::[label only]', null],
    ['::: 3 colons', null],
  ])('%s', (text, expected) => expect(parts(text)).toEqual(expected));
});

describe('scanJsxFlow', () => {
  const scan = (text: string) => {
    const result = scanJsxFlow(text);
    return result.state === 'complete' ? result.parts.map((p) => `${p.kind}:${text.slice(p.from, p.to)}`) : result.state;
  };
  it.each([
    ['<Card title="Start here">', ['JsxTagMark:<', 'JsxTagName:Card', 'JsxAttributeName:title', 'JsxAttributeValue:"Start here"', 'JsxTagMark:>']],
    ['</Card>', ['JsxTagMark:</', 'JsxTagName:Card', 'JsxTagMark:>']],
    ['<Badge text=\'New\' />', ['JsxTagMark:<', 'JsxTagName:Badge', 'JsxAttributeName:text', "JsxAttributeValue:'New'", 'JsxTagMark:/>']],
    ['<Icon name={icons["a>b"]} {...rest} />', ['JsxTagMark:<', 'JsxTagName:Icon', 'JsxAttributeName:name', 'JsxExpression:{icons["a>b"]}', 'JsxExpression:{...rest}', 'JsxTagMark:/>']],
    ['<Aside hidden>', ['JsxTagMark:<', 'JsxTagName:Aside', 'JsxAttributeName:hidden', 'JsxTagMark:>']],
    ['<Tabs.Item>', ['JsxTagMark:<', 'JsxTagName:Tabs.Item', 'JsxTagMark:>']],
    ['<>', ['JsxTagMark:<', 'JsxTagMark:>']],
    ['<Tabs>\n  <TabItem label="npm">', ['JsxTagMark:<', 'JsxTagName:Tabs', 'JsxTagMark:>', 'JsxTagMark:<', 'JsxTagName:TabItem', 'JsxAttributeName:label', 'JsxAttributeValue:"npm"', 'JsxTagMark:>']],
    ['<Card\n  title="A"\n  data={{ a: 1 }}\n/>', ['JsxTagMark:<', 'JsxTagName:Card', 'JsxAttributeName:title', 'JsxAttributeValue:"A"', 'JsxAttributeName:data', 'JsxExpression:{{ a: 1 }}', 'JsxTagMark:/>']],
    ['<Card', 'open'],
    ['<Card\n  title="A', 'open'],
    ['<Card data={{', 'open'],
    ['<Card /', 'open'],
    ['<', 'open'],
    ['<Card>Text</Card>', 'none'],
    ['<Badge /> and more words', 'none'],
    ['< 3 apples', 'none'],
    ['<3', 'none'],
    ['<Card title=plain>', 'none'],
    ['', 'none'],
  ])('%s', (text, expected) => expect(scan(text)).toEqual(expected));
});

describe('blocks in an entry', () => {
  beforeAll(async () => {
    await LanguageDescription.matchLanguageName(languages, 'jsx')?.load();
  });

  // The blocks the body parse finds, each with its text.
  function blocks(doc: string, dialect: BodyDialect) {
    const tree = bodyMarkdown(dialect).language.parser.parse(doc);
    const found: string[] = [];
    tree.iterate({
      enter(node) {
        if (node.name === 'Document') return undefined;
        found.push(`${node.name}: ${doc.slice(node.from, node.to)}`);
        // Only the blocks themselves, not what is inside them.
        return node.name === 'Blockquote' || node.name === 'BulletList' || node.name === 'ListItem';
      },
    });
    return found;
  }

  const mdx = [
    "import Card from '../components/Card.astro';",
    'import {',
    '  Tabs,',
    '  TabItem,',
    "} from '@astrojs/starlight/components';",
    '',
    'export const meta = {',
    "  title: '**not bold**',",
    '};',
    '',
    'Some *prose* here.',
    '',
    '<Card',
    '  title="Start"',
    '  icon={icons.star}',
    '>',
    'Inside the **card**.',
    '</Card>',
    '',
    '<Tabs>',
    '  <TabItem label="npm">',
    '    Run it.',
    '  </TabItem>',
    '</Tabs>',
    '',
    ':::note[Heads up]',
    'Directive *body*.',
    ':::',
  ].join('\n');

  it('finds statements, tag lines and fences in MDX, the rest stays Markdown', () => {
    expect(blocks(mdx, 'mdx')).toEqual([
      "MdxEsm: import Card from '../components/Card.astro';\nimport {\n  Tabs,\n  TabItem,\n} from '@astrojs/starlight/components';",
      "MdxEsm: export const meta = {\n  title: '**not bold**',\n};",
      'Paragraph: Some *prose* here.',
      'JsxBlock: <Card\n  title="Start"\n  icon={icons.star}\n>',
      'Paragraph: Inside the **card**.',
      'JsxBlock: </Card>',
      'JsxBlock: <Tabs>\n  <TabItem label="npm">',
      'Paragraph: Run it.',
      'JsxBlock: </TabItem>\n</Tabs>',
      'DirectiveFence: :::note[Heads up]',
      'Paragraph: Directive *body*.',
      'DirectiveFence: :::',
    ]);
  });

  it('keeps Markdown rules in .md: no statements or JSX, but directive fences', () => {
    const found = blocks(mdx, 'md');
    expect(found.some((b) => /^(MdxEsm|JsxBlock)/.test(b))).toBe(false);
    expect(found).toContain("Paragraph: import Card from '../components/Card.astro';\nimport {\n  Tabs,\n  TabItem,\n} from '@astrojs/starlight/components';");
    expect(found.filter((b) => b.startsWith('DirectiveFence'))).toEqual(['DirectiveFence: :::note[Heads up]', 'DirectiveFence: :::']);
  });

  it.each([
    ['a statement must start its paragraph', 'Read this\nimport x from "y"', ['Paragraph: Read this\nimport x from "y"']],
    ['a statement only at the top level', '> import x from "y"', ['Blockquote: > import x from "y"', 'QuoteMark: >', 'Paragraph: import x from "y"']],
    ['a line starting with a tag and going on in prose', '<Badge /> is new', ['Paragraph: <Badge /> is new']],
    ['an unfinished tag is prose', '<Card\n\ntext', ['Paragraph: <Card', 'Paragraph: text']],
    ['a tag line inside a list', '- item\n\n  <Card />', ['BulletList: - item\n\n  <Card />', 'ListItem: - item\n\n  <Card />', 'ListMark: -', 'Paragraph: item', 'JsxBlock: <Card />']],
    ['indented text is no code block in MDX', '    four spaces', ['Paragraph: four spaces']],
    ['a directive inside a quote', '> :::tip\n> x\n> :::', ['Blockquote: > :::tip\n> x\n> :::', 'QuoteMark: >', 'DirectiveFence: :::tip', 'QuoteMark: >', 'Paragraph: x', 'QuoteMark: >', 'DirectiveFence: :::']],
  ])('%s', (_name, doc, expected) => {
    expect(blocks(doc, 'mdx')).toEqual(expected);
  });
});
