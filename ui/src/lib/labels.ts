// How a field name reads as a label: "publishDate" becomes "Publish Date", "seo" becomes "SEO".

const ACRONYMS: Record<string, string> = {
  url: 'URL',
  id: 'ID',
  seo: 'SEO',
  api: 'API',
  uuid: 'UUID',
  html: 'HTML',
  css: 'CSS',
};

export function humanizeFieldName(name: string): string {
  const lower = name.toLowerCase();
  // Own keys only: a field called "constructor" is a name, not an object method.
  if (Object.hasOwn(ACRONYMS, lower)) return ACRONYMS[lower] as string;
  return name
    .replace(/[_-]/g, ' ')
    .replace(/(\p{Ll})(\p{Lu})/gu, '$1 $2')
    .replace(/(\p{Lu})(\p{Lu}\p{Ll})/gu, '$1 $2')
    .split(/\s+/)
    .filter((word) => word !== '')
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1).toLowerCase())
    .join(' ');
}
