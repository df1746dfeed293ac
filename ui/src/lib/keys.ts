// Keyboard facts shared by the shortcut handler and the key labels.

export function isApplePlatform(platform: string): boolean {
  return /mac|iphone|ipod|ipad/i.test(platform);
}

// "mod ⇧F" reads "⌘⇧F" on Apple systems and "Ctrl⇧F" elsewhere.
export function keyLabel(label: string, platform: string): string {
  const mod = isApplePlatform(platform) ? '⌘' : 'Ctrl';
  return label.replace(/^mod\s*/, mod).replace(/\s+/g, '');
}

type Focusable = { tagName?: string; isContentEditable?: boolean; type?: string } | null;

const NON_TEXT_INPUTS = new Set(['button', 'checkbox', 'radio', 'submit', 'reset', 'range', 'color', 'file', 'image']);

// True when a plain letter typed now belongs to a text field, not to a shortcut.
export function isTextEntryTarget(target: Focusable): boolean {
  if (!target) return false;
  if (target.isContentEditable) return true;
  const tag = (target.tagName ?? '').toLowerCase();
  if (tag === 'textarea') return true;
  if (tag === 'input') return !NON_TEXT_INPUTS.has((target.type ?? 'text').toLowerCase());
  return false;
}
