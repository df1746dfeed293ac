// The project's collection schemas: read when a project opens, when its dev server reports
// ready (Astro has just rewritten its schemas) and after "Refresh from Astro", which runs the
// site's own astro sync first.
import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke, listen } from '../lib/bridge';
import { friendlyMessage } from '../lib/friendlyMessage';
import {
  NO_SCHEMAS,
  projectSchemas,
  schemaProblemsText,
  type AstroRefresh,
  type AstroSchemaFiles,
  type ProjectSchemas,
} from '../lib/projectSchemas';
import { failedStart } from '../panels/previewRules';
import type { ShowToast } from '../widgets/useToasts';

const IDLE: AstroRefresh = { refreshing: false, installing: false, needsInstall: false, error: null };

async function readSchemas(projectRoot: string): Promise<ProjectSchemas> {
  const [own, astro] = await Promise.all([
    invoke('read_tessaline_schema', { projectRoot }).catch(() => null),
    invoke('read_astro_schemas', { projectRoot }).catch(
      (error: unknown): AstroSchemaFiles => ({ schemas: [], skipped: [{ file: '.astro/collections', message: String(error) }] }),
    ),
  ]);
  // Astro's schemas need their converter, which only sites with such files load.
  const convert = astro.schemas.length > 0 ? (await import('../lib/astroSchema')).astroCollectionSchema : () => null;
  return projectSchemas(own, astro, convert);
}

export function useProjectSchemas(projectRoot: string | null, showToast: ShowToast) {
  const [schemas, setSchemas] = useState<ProjectSchemas>(NO_SCHEMAS);
  const [refresh, setRefresh] = useState<AstroRefresh>(IDLE);
  const rootRef = useRef(projectRoot);
  rootRef.current = projectRoot;
  const toastRef = useRef(showToast);
  toastRef.current = showToast;
  // The same unreadable files are reported once per project, not at every reread.
  const reported = useRef<string | null>(null);

  const reload = useCallback(async () => {
    const root = rootRef.current;
    if (!root) return;
    const found = await readSchemas(root);
    if (rootRef.current !== root) return;
    setSchemas(found);
    const problems = schemaProblemsText(found.problems);
    if (problems !== null && problems !== reported.current) toastRef.current('warning', problems);
    reported.current = problems;
  }, []);

  useEffect(() => {
    setSchemas(NO_SCHEMAS);
    setRefresh(IDLE);
    reported.current = null;
    if (projectRoot) void reload();
  }, [projectRoot, reload]);

  useEffect(() => listen('preview://ready', () => void reload()), [reload]);

  const refreshFromAstro = useCallback(async () => {
    const root = rootRef.current;
    if (!root) return;
    setRefresh((r) => ({ ...r, refreshing: true, error: null }));
    toastRef.current('info', 'Refreshing schemas from Astro…');
    try {
      await invoke('astro_sync', { projectRoot: root });
      if (rootRef.current !== root) return;
      await reload();
      setRefresh(IDLE);
      toastRef.current('success', 'Schemas refreshed from Astro.');
    } catch (error) {
      if (rootRef.current !== root) return;
      const failed = failedStart(error);
      setRefresh({ refreshing: false, installing: false, needsInstall: failed.needsInstall, error: failed.error });
      toastRef.current('error', friendlyMessage(failed.error ?? String(error)));
    }
  }, [reload]);

  const installDependencies = useCallback(async () => {
    const root = rootRef.current;
    if (!root) return;
    setRefresh((r) => ({ ...r, installing: true }));
    toastRef.current('info', 'Installing dependencies…');
    try {
      await invoke('npm_install_dependencies', { projectRoot: root });
      if (rootRef.current !== root) return;
      setRefresh(IDLE);
      toastRef.current('success', 'Dependencies installed. Refreshing schemas…');
      await refreshFromAstro();
    } catch (error) {
      if (rootRef.current !== root) return;
      const message = friendlyMessage(error);
      setRefresh((r) => ({ ...r, installing: false, error: String(error) }));
      toastRef.current('error', message);
    }
  }, [refreshFromAstro]);

  return { schemas, refresh, refreshFromAstro, installDependencies, reload };
}
