// Every dialog's frame: a panel centred over a dimmed backdrop; the backdrop and Escape close it.
import * as Dialog from '@radix-ui/react-dialog';
import type { ReactNode } from 'react';

type ModalProps = {
  title: string;
  onClose: () => void;
  children: ReactNode;
  className?: string;
  titleId?: string;
  // Some dialogs name themselves for assistive technology differently from their title.
  label?: string;
  hideTitle?: boolean;
};

export function Modal({ title, onClose, children, className, titleId, label, hideTitle }: ModalProps) {
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="modal__backdrop" />
        <Dialog.Content
          className={`modal ${className ?? ''}`}
          aria-describedby={undefined}
          {...(label ? { 'aria-label': label } : {})}
        >
          <Dialog.Title className={hideTitle ? 'visually-hidden' : 'modal__title'} {...(titleId ? { id: titleId } : {})}>
            {title}
          </Dialog.Title>
          {children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
