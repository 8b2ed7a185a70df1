#include "plugins/system_dialog.h"

#include <QDialog>
#include <QWidget>
#include <QWindow>

void placeSystemDialog(QDialog *dialog, QWidget *over)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    if (!over)
        return;
    dialog->winId();  // creates the native window so it can be given a transient parent
    if (QWindow *window = dialog->windowHandle())
        window->setTransientParent(over->window()->windowHandle());
}
