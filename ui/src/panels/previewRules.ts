// The preview server as the interface sees it.
import { isCommandError } from '../lib/commandError';

export type PreviewUiState = 'idle' | 'starting' | 'running' | 'stopping' | 'error';

export type PreviewView = {
  state: PreviewUiState;
  port: number | null;
  error: string | null;
  needsInstall: boolean;
  installing: boolean;
};

export const IDLE_PREVIEW: PreviewView = { state: 'idle', port: null, error: null, needsInstall: false, installing: false };

const NEEDS_INSTALL_MARK = 'TESSALINE_PREVIEW_NEEDS_INSTALL:';

// A failed start (or sync): its kind says whether dependencies are missing; the text shown is
// without the marker the core's message still starts with.
export function failedStart(failure: unknown): Pick<PreviewView, 'needsInstall' | 'error'> {
  const message = String(failure).trimStart();
  const error = message.startsWith(NEEDS_INSTALL_MARK) ? message.slice(NEEDS_INSTALL_MARK.length) : message;
  return { needsInstall: isCommandError(failure, 'needs_install'), error: error.trim() };
}

export function previewBusy(view: PreviewView): boolean {
  return view.installing || view.state === 'starting' || view.state === 'stopping';
}

export function previewAddress(port: number): string {
  return `http://127.0.0.1:${port}`;
}

// The tooltip of the menu's preview item, which only speaks up after a failure.
export function previewItemTooltip(view: PreviewView): string | undefined {
  if (view.state !== 'error') return undefined;
  if (view.error) return view.error;
  return view.needsInstall ? 'Run npm install in this project' : 'Start Astro dev server on a free port';
}

export function offersInstall(view: PreviewView): boolean {
  return view.needsInstall && view.state === 'error';
}
