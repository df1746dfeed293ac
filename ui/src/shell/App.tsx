import { useEffect, useState } from 'react';
import { invoke, listen, onBridgeEvents, type EventsStatus } from '../lib/bridge';

type AppVersion = { name: string; version: string };

const EVENTS_TEXT: Record<EventsStatus, string> = {
  connecting: 'Connecting to events…',
  connected: 'Events connected',
  disconnected: 'Events disconnected',
};

async function openStartupProject(): Promise<string> {
  const root = await invoke<string | null>('shell_app_startup_project');
  if (!root) return 'No project given.';
  try {
    await invoke<null>('tessaline_session_init', { projectRoot: root });
    await invoke<null>('shell_store_set', { key: 'lastProjectRoot', value: root });
    await invoke<null>('shell_store_save');
    return `Project opened: ${root}`;
  } catch (message) {
    return `Could not open project: ${String(message)}`;
  }
}

export function App() {
  const [title, setTitle] = useState('Tessaline');
  const [coreError, setCoreError] = useState<string | null>(null);
  const [projectText, setProjectText] = useState('Checking for a project…');
  const [events, setEvents] = useState<EventsStatus>('connecting');

  useEffect(() => {
    let live = true;
    invoke<AppVersion>('shell_app_version').then(
      (info) => live && setTitle(`${info.name} ${info.version}`),
      (message) => live && setCoreError(String(message)),
    );
    openStartupProject().then(
      (text) => live && setProjectText(text),
      (message) => live && setProjectText(`Could not open project: ${String(message)}`),
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => onBridgeEvents(setEvents), []);

  // Closing the desktop window: nothing is pending on this page, so it may close at once.
  useEffect(
    () =>
      listen('window://close-requested', () => {
        invoke<null>('shell_window_close').catch(() => undefined);
      }),
    [],
  );

  return (
    <main className="shell">
      <header className="shell__header">
        <img className="shell__mark" src="/favicon.svg" alt="" width={32} height={32} />
        <h1 data-testid="app-version">{title}</h1>
      </header>
      <section className="shell__status" role="status" aria-live="polite">
        {coreError && (
          <p className="shell__line shell__line--error">Could not reach the editor core: {coreError}</p>
        )}
        <p className="shell__line" data-testid="project-status">
          {projectText}
        </p>
        <p className={`shell__line shell__line--${events}`} data-testid="events-status">
          {EVENTS_TEXT[events]}
        </p>
      </section>
    </main>
  );
}
