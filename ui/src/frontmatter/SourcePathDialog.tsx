// Browser mode has no file picker of the system: the picture's path is typed instead.
import { PathDialog } from '../widgets/PathDialog';

type Props = { onCancel: () => void; onContinue: (path: string) => void };

export function SourcePathDialog({ onCancel, onContinue }: Props) {
  return (
    <PathDialog
      title="Choose image"
      label="Image file path"
      placeholder="/home/me/Pictures/cover.jpg"
      confirmLabel="Continue"
      onCancel={onCancel}
      onConfirm={onContinue}
    />
  );
}
