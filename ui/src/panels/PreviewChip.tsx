// The header's preview controls while the dev server runs.
export function PreviewChip({ port, onOpen, onStop }: { port: number; onOpen: () => void; onStop: () => void }) {
  return (
    <span className="preview-chip no-drag">
      <button type="button" className="preview-chip__open" title="Open preview in browser" onClick={onOpen}>
        localhost:{port}
      </button>
      <button type="button" className="preview-chip__stop" onClick={onStop}>
        Stop
      </button>
    </span>
  );
}
