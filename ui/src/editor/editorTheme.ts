// Look of the code editors. Colours come from the app's custom properties and from the token
// variables below; `:root.dark` swaps the variables, so switching the appearance restyles an open
// editor without rebuilding it.
import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { Prec, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { classHighlighter, tagHighlighter, tags as t } from '@lezer/highlight';

export const monospaceStack = 'ui-monospace, SFMono-Regular, Menlo, Monaco, Consolas, monospace';
export const proseStack =
  "-apple-system-body, ui-sans-serif, system-ui, -apple-system, 'Segoe UI', Helvetica, Arial, sans-serif";

const foregroundAt = (percent: number) => `color-mix(in srgb, var(--foreground) ${percent}%, transparent)`;

// Token colours per appearance. Prose tokens (--syntax-*) follow the Markdown look; code tokens
// (--code-*) colour the embedded languages inside fenced and indented code blocks.
const lightTokens = {
  '--syntax-heading': foregroundAt(85),
  '--syntax-emphasis': 'oklch(0.32 0 0)',
  '--syntax-quote': 'oklch(0.5 0 0)',
  '--syntax-atom': 'oklch(0.5 0.09 60)',
  '--syntax-label': 'oklch(0.45 0 0)',
  '--syntax-string': 'oklch(0.48 0.07 75)',
  '--syntax-number': 'oklch(0.5 0.08 75)',
  '--syntax-variable': 'oklch(0.4 0 0)',
  '--syntax-comment': 'oklch(0.6 0 0)',
  '--syntax-punctuation': 'oklch(0.55 0 0)',
  '--syntax-monospace': 'oklch(0.4 0 0)',
  '--code-comment': 'oklch(0.6 0 0)',
  '--code-keyword': 'oklch(0.5 0.16 305)',
  '--code-string': 'oklch(0.5 0.12 150)',
  '--code-constant': 'oklch(0.55 0.14 50)',
  '--code-type': 'oklch(0.5 0.11 230)',
  '--code-variable': 'oklch(0.35 0 0)',
  '--code-attribute': 'oklch(0.52 0.1 85)',
  '--code-punctuation': 'oklch(0.55 0 0)',
  '--code-invalid': 'var(--destructive)',
};

const darkTokens: Record<keyof typeof lightTokens, string> = {
  '--syntax-heading': foregroundAt(85),
  '--syntax-emphasis': 'oklch(0.85 0 0)',
  '--syntax-quote': 'oklch(0.7 0 0)',
  '--syntax-atom': 'oklch(0.78 0.07 60)',
  '--syntax-label': 'oklch(0.75 0 0)',
  '--syntax-string': 'oklch(0.76 0.05 75)',
  '--syntax-number': 'oklch(0.76 0.06 75)',
  '--syntax-variable': 'oklch(0.77 0 0)',
  '--syntax-comment': 'oklch(0.55 0 0)',
  '--syntax-punctuation': 'oklch(0.58 0 0)',
  '--syntax-monospace': 'oklch(0.78 0 0)',
  '--code-comment': 'oklch(0.6 0 0)',
  '--code-keyword': 'oklch(0.76 0.12 305)',
  '--code-string': 'oklch(0.78 0.11 150)',
  '--code-constant': 'oklch(0.79 0.11 60)',
  '--code-type': 'oklch(0.78 0.09 230)',
  '--code-variable': 'oklch(0.86 0 0)',
  '--code-attribute': 'oklch(0.8 0.09 85)',
  '--code-punctuation': 'oklch(0.62 0 0)',
  '--code-invalid': 'var(--destructive)',
};

/** Shared by the body editor and the YAML pane. */
export const baseEditorTheme: Extension = EditorView.theme({
  '&': { backgroundColor: 'transparent', ...lightTokens },
  // The variables live on the editor element; the root's `dark` class flips them in place.
  ':root.dark &': darkTokens,
  '&.cm-focused': { outline: 'none' },
  '.cm-scroller': { fontFamily: monospaceStack },
  '.cm-content': { padding: '12px 0', caretColor: 'var(--foreground)' },
  '.cm-cursor, .cm-dropCursor': { borderLeftColor: 'var(--foreground)' },
  '.cm-gutters': { backgroundColor: 'transparent', border: 'none', color: 'var(--muted-text)' },
  '.cm-lineNumbers .cm-gutterElement': {
    padding: '0 10px 0 16px',
    minWidth: '2.5ch',
    color: 'var(--muted-text)',
  },
  '.cm-activeLine': { backgroundColor: foregroundAt(4) },
  '.cm-activeLineGutter': { backgroundColor: foregroundAt(4) },
});

const codeToken = (classes: string[]) => classes.map((c) => `.cm-line.cm-live-codeblock .${c}`).join(', ');

const bodyRules = EditorView.theme({
  '.cm-scroller': { fontFamily: proseStack, fontSize: '16px', lineHeight: '1.8' },
  '.cm-content': {
    maxWidth: '734px',
    margin: '0 auto',
    padding: '64px clamp(1.25rem, 4vw, 4rem) 96px',
    color: 'var(--prose)',
  },
  '.cm-gutters': { display: 'none' },
  '.cm-activeLine': { backgroundColor: 'transparent' },
  // The body editor leaves selection painting to the web view; the layer rule covers drawSelection.
  '.cm-content ::selection, .cm-content::selection': {
    backgroundColor: 'color-mix(in srgb, var(--accent) 30%, transparent)',
  },
  '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground': {
    backgroundColor: 'color-mix(in srgb, var(--accent) 30%, transparent)',
  },

  '.cm-live-bullet': { color: 'var(--muted-text)' },
  '.cm-line.cm-live-blockquote': { borderLeft: '2px solid var(--border)', paddingLeft: '12px' },
  '.cm-line.cm-live-codeblock': {
    backgroundColor: 'var(--code-background)',
    fontFamily: monospaceStack,
    fontSize: '0.85em',
    lineHeight: '1.6',
    padding: '0 16px',
  },
  '.cm-line.cm-live-codeblock-first': {
    borderTopLeftRadius: '8px',
    borderTopRightRadius: '8px',
    paddingTop: '8px',
  },
  '.cm-line.cm-live-codeblock-last': {
    borderBottomLeftRadius: '8px',
    borderBottomRightRadius: '8px',
    paddingBottom: '8px',
  },
  // Component tags and directive fences are markup around prose, not code: an accent edge.
  '.cm-line.cm-live-jsx, .cm-line.cm-live-directive': {
    boxShadow: 'inset 3px 0 0 color-mix(in srgb, var(--accent) 60%, transparent)',
  },

  // Code tokens. A span can carry several classes (e.g. `tok-variableName tok-function`), so the
  // refined kinds come after their base kinds.
  [codeToken(['tok-comment', 'tok-meta'])]: { color: 'var(--code-comment)', fontStyle: 'italic' },
  [codeToken(['tok-keyword', 'tok-operator'])]: { color: 'var(--code-keyword)' },
  [codeToken(['tok-string', 'tok-string2'])]: { color: 'var(--code-string)' },
  [codeToken(['tok-typeName', 'tok-className', 'tok-namespace', 'tok-tagName'])]: { color: 'var(--code-type)' },
  [codeToken(['tok-variableName', 'tok-variableName2', 'tok-propertyName'])]: { color: 'var(--code-variable)' },
  [codeToken(['tok-attributeName'])]: { color: 'var(--code-attribute)', fontStyle: 'italic' },
  [codeToken(['tok-number', 'tok-bool', 'tok-atom', 'tok-literal', 'tok-escape', 'tok-function'])]: {
    color: 'var(--code-constant)',
  },
  [codeToken(['tok-punctuation'])]: { color: 'var(--code-punctuation)' },
  [codeToken(['tok-invalid'])]: { color: 'var(--code-invalid)' },
});

/**
 * The body editor's look on top of `baseEditorTheme`. Raised in precedence so it wins over the base
 * theme whatever order the two are listed in.
 */
export const bodyEditorTheme: Extension = Prec.high(bodyRules);

const headingColour = 'var(--syntax-heading)';

export const markdownHighlightStyle = HighlightStyle.define([
  { tag: t.heading, color: headingColour, fontWeight: '600' },
  { tag: t.heading1, color: headingColour, fontSize: '1.6em', fontWeight: '700' },
  { tag: t.heading2, color: headingColour, fontSize: '1.4em', fontWeight: '650' },
  { tag: t.heading3, color: headingColour, fontSize: '1.2em', fontWeight: '600' },
  { tag: t.heading4, color: headingColour, fontSize: '1.05em', fontWeight: '600' },
  { tag: [t.heading5, t.heading6], color: headingColour, fontSize: '1em', fontWeight: '600' },
  { tag: t.strong, color: 'var(--syntax-emphasis)', fontWeight: '700' },
  { tag: t.emphasis, color: 'var(--syntax-emphasis)', fontStyle: 'italic' },
  { tag: t.strikethrough, textDecoration: 'line-through' },
  { tag: t.quote, color: 'var(--syntax-quote)', fontStyle: 'italic' },
  { tag: [t.link, t.url, t.keyword, t.propertyName, t.attributeName], color: 'var(--accent)' },
  { tag: [t.atom, t.bool], color: 'var(--syntax-atom)' },
  { tag: [t.labelName, t.annotation], color: 'var(--syntax-label)' },
  { tag: [t.string, t.literal], color: 'var(--syntax-string)' },
  { tag: t.number, color: 'var(--syntax-number)' },
  { tag: t.variableName, color: 'var(--syntax-variable)' },
  { tag: [t.meta, t.comment], color: 'var(--syntax-comment)', fontStyle: 'italic' },
  { tag: [t.punctuation, t.bracket, t.separator], color: 'var(--syntax-punctuation)' },
  { tag: t.monospace, color: 'var(--syntax-monospace)', fontFamily: monospaceStack },
]);

// `classHighlighter` folds attribute names into property names, function names into variable names
// and escapes into string2; code blocks colour those apart, so they get a class of their own too.
const refinedTokenClasses = tagHighlighter([
  { tag: t.attributeName, class: 'tok-attributeName' },
  { tag: t.tagName, class: 'tok-tagName' },
  { tag: [t.function(t.variableName), t.function(t.propertyName)], class: 'tok-function' },
  { tag: t.escape, class: 'tok-escape' },
]);

/** Heading sizes and token colours, plus `tok-<kind>` classes on every highlighted span. */
export const markdownHighlight: Extension = [
  syntaxHighlighting(markdownHighlightStyle),
  syntaxHighlighting(classHighlighter),
  syntaxHighlighting(refinedTokenClasses),
];
