// GTK dialogs, modal to the main window: GtkFileChooserNative for the pickers, GTK message
// dialogs for the rest, run on the main thread inside the command that asked. Only the GTK
// window host uses this header.
#pragma once

#include <functional>
#include <memory>

#include <gtk/gtk.h>

#include "platform/desktop/dialogs.h"

namespace tessaline {

// parent answers the window to be modal to (null while there is none). The dialogs run a
// nested event loop, so call them on the GTK thread.
std::unique_ptr<NativeDialogs> make_gtk_dialogs(std::function<GtkWindow*()> parent);

}  // namespace tessaline
