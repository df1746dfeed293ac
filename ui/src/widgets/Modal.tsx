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
  // Dialogs without a text field act on Enter too, unless a button has the focus.
  onEnter?: () => void;
  // Dialogs that must be left through their own buttons (or the backdrop) ignore Escape.
  closeOnEscape?: boolean;
};

export function Modal({ title, onClose, children, className, titleId, label, hideTitle, onEnter, closeOnEscape }: ModalProps) {
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="modal__backdrop" />
        <Dialog.Content
          className={`modal ${className ?? ''}`}
          aria-describedby={undefined}
          onOpenAutoFocus={(event) => {
            if (!onEnter) return;
            // Focus the panel, not "Cancel", so Enter reaches the primary action.
            event.preventDefault();
            (event.currentTarget as HTMLElement).focus();
          }}
          onKeyDown={(event) => {
            if (!onEnter || event.key !== 'Enter') return;
            if ((event.target as HTMLElement).closest('button, input, textarea')) return;
            event.preventDefault();
            onEnter();
          }}
          {...(closeOnEscape === false ? { onEscapeKeyDown: (event: KeyboardEvent) => event.preventDefault() } : {})}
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
