// Application updates: a silent check after start, a manual one, and download-and-restart.
import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke, listen } from '../lib/bridge';
import { friendlyMessage } from '../lib/friendlyMessage';
import type { ShowToast } from '../widgets/useToasts';

export type AvailableUpdate = { version: string; notes: string };

const SILENT_CHECK_DELAY_MS = 1200;

export function readUpdate(answer: unknown): AvailableUpdate | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const { version, notes } = answer as { version?: unknown; notes?: unknown };
  if (typeof version !== 'string' || version === '') return null;
  return { version, notes: typeof notes === 'string' ? notes : '' };
}

export function useUpdates(host: { appVersion: () => string | null; showToast: ShowToast }) {
  const hostRef = useRef(host);
  hostRef.current = host;
  const [update, setUpdate] = useState<AvailableUpdate | null>(null);
  const updateRef = useRef(update);
  updateRef.current = update;
  const [dialogOpen, setDialogOpen] = useState(false);
  const [downloading, setDownloading] = useState(false);

  const check = useCallback(async (manual: boolean) => {
    if (manual && updateRef.current) {
      setDialogOpen(true);
      return;
    }
    const version = hostRef.current.appVersion();
    try {
      const offered = readUpdate(await invoke('shell_update_check'));
      setUpdate(offered);
      if (!manual) return;
      if (offered) setDialogOpen(true);
      else hostRef.current.showToast('info', `You are on the latest version${version === null ? '' : ` (${version})`}.`);
    } catch {
      setUpdate(null);
      if (manual) {
        hostRef.current.showToast(
          'warning',
          `Couldn't check for updates (offline or no release URL configured).${version === null ? '' : ` You're on v${version}.`}`,
        );
      }
    }
  }, []);

  useEffect(() => {
    const timer = setTimeout(() => void check(false), SILENT_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [check]);

  const downloadAndRestart = useCallback(async () => {
    setDownloading(true);
    const stopListening = listen('update://progress', () => hostRef.current.showToast('info', 'Downloading update…'));
    try {
      await invoke('shell_update_download_and_install');
      hostRef.current.showToast('info', 'Installing… restarting.');
      await invoke('shell_process_restart');
    } catch (error) {
      hostRef.current.showToast('error', friendlyMessage(error));
    } finally {
      stopListening();
      setDownloading(false);
    }
  }, []);

  return { update, dialogOpen, setDialogOpen, downloading, check, downloadAndRestart };
}
