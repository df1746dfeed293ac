// Browser mode has no native folder picker: the folder is typed, or taken from the recent list.
import { PathDialog } from '../widgets/PathDialog';
import { RecentProjects } from '../widgets/RecentProjects';

type Props = { recent: string[]; onOpen: (root: string) => void; onClose: () => void };

export function OpenProjectDialog({ recent, onOpen, onClose }: Props) {
  const open = (root: string) => {
    onClose();
    onOpen(root);
  };
  return (
    <PathDialog
      title="Open project"
      label="Project folder"
      placeholder="/home/me/my-site"
      confirmLabel="Open"
      onCancel={onClose}
      onConfirm={open}
    >
      <RecentProjects recent={recent} onOpen={open} />
    </PathDialog>
  );
}
