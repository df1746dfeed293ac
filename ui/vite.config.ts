import react from '@vitejs/plugin-react';
import { loadEnv } from 'vite';
import { defineConfig } from 'vitest/config';

// `npm run dev` serves the UI with hot reload. To talk to a running core, set
// TESSALINE_BRIDGE to its origin (e.g. TESSALINE_BRIDGE=http://127.0.0.1:43117) and open
// the dev server's address with the core's fragment added (`/#token=<token>` from the line
// the core printed); the page keeps the token for the dev server's own origin.
export default defineConfig(({ mode }) => {
  const bridge = loadEnv(mode, '.', 'TESSALINE_').TESSALINE_BRIDGE;
  const forward = bridge
    ? {
        target: bridge,
        changeOrigin: true,
        // The core refuses foreign origins; the dev server stands in for it.
        headers: { origin: bridge },
      }
    : undefined;

  return {
    base: '/',
    plugins: [react()],
    build: {
      outDir: 'dist',
      emptyOutDir: true,
      // The editor chunk (CodeMirror with Markdown and the languages it embeds) is loaded on
      // its own after the shell; it is large by nature.
      chunkSizeWarningLimit: 700,
    },
    server: {
      host: '127.0.0.1',
      proxy: forward ? { '/ipc': forward, '/events': forward } : {},
    },
    test: {
      include: ['src/**/*.test.{ts,tsx}'],
      setupFiles: ['src/testSetup.ts'],
      // Pure rules run in plain Node; tests of hooks and the editor view ask for jsdom themselves.
      environment: 'node',
      // Rendering in jsdom while the machine builds can take seconds; the default 5 s made
      // such tests fail under load, not on a fault.
      testTimeout: 30_000,
    },
  };
});
