// The project's dev server: its state from the core's events, and start, open, stop, install.
import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke, listen } from '../lib/bridge';
import { friendlyMessage } from '../lib/friendlyMessage';
import type { ShowToast } from '../widgets/useToasts';
import { failedStart, IDLE_PREVIEW, previewAddress, previewBusy, type PreviewView } from './previewRules';

type Host = { projectRoot: () => string | null; showToast: ShowToast };

function portOf(payload: unknown): number | null {
  const port = (payload as { port?: unknown } | null)?.port;
  return typeof port === 'number' ? port : null;
}

export function usePreview(host: Host) {
  const hostRef = useRef(host);
  hostRef.current = host;
  const [view, setViewState] = useState<PreviewView>(IDLE_PREVIEW);
  const viewRef = useRef(view);
  const setView = useCallback((change: (view: PreviewView) => PreviewView) => {
    viewRef.current = change(viewRef.current);
    setViewState(viewRef.current);
  }, []);

  useEffect(() => {
    invoke('preview_status').then(
      (status) => {
        if (status?.running === true && typeof status.port === 'number') {
          const port = status.port;
          setView((v) => ({ ...v, state: 'running', port }));
        }
      },
      () => undefined,
    );
    const off = [
      listen('preview://ready', (payload) => setView((v) => ({ ...v, state: 'running', port: portOf(payload), error: null }))),
      listen('preview://stopped', () => setView((v) => ({ ...v, state: 'idle', port: null }))),
      listen('preview://error', (payload) => {
        const message = (payload as { message?: unknown } | null)?.message;
        setView((v) => ({ ...v, state: 'error', error: typeof message === 'string' ? message : null, port: null }));
      }),
    ];
    return () => off.forEach((unsubscribe) => unsubscribe());
  }, [setView]);

  const start = useCallback(async () => {
    const root = hostRef.current.projectRoot();
    const current = viewRef.current;
    if (!root || current.state === 'starting' || current.state === 'running') return;
    setView((v) => ({ ...v, error: null, needsInstall: false, state: 'starting' }));
    try {
      const answer = await invoke('preview_start', { projectRoot: root });
      setView((v) => ({ ...v, port: typeof answer?.port === 'number' ? answer.port : v.port }));
    } catch (error) {
      setView((v) => ({ ...v, ...failedStart(error), state: 'error', port: null }));
    }
  }, [setView]);

  const open = useCallback(() => {
    const port = viewRef.current.port;
    if (port !== null) window.open(previewAddress(port), '_blank', 'noopener,noreferrer');
  }, []);

  const stop = useCallback(async () => {
    setView((v) => ({ ...v, state: 'stopping' }));
    await invoke('preview_stop').catch(() => undefined);
    setView((v) => ({ ...v, state: 'idle', port: null }));
  }, [setView]);

  const install = useCallback(async () => {
    const root = hostRef.current.projectRoot();
    if (!root) return;
    setView((v) => ({ ...v, installing: true, error: null }));
    try {
      await invoke('npm_install_dependencies', { projectRoot: root });
      hostRef.current.showToast('success', 'Dependencies installed. Starting preview…');
      setView((v) => ({ ...v, needsInstall: false, state: 'idle', port: null, installing: false }));
      await start();
    } catch (error) {
      const message = friendlyMessage(error);
      setView((v) => ({ ...v, state: 'error', error: message }));
      hostRef.current.showToast('error', message);
    } finally {
      setView((v) => ({ ...v, installing: false }));
    }
  }, [setView, start]);

  // Another project: a starting or running server belongs to the old one.
  const projectChanged = useCallback(() => {
    const current = viewRef.current;
    setView((v) => ({ ...v, needsInstall: false, installing: false }));
    if (current.state === 'starting' || current.state === 'running') void stop();
  }, [setView, stop]);

  return { view, busy: previewBusy(view), start, open, stop, install, projectChanged };
}
