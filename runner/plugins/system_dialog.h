#pragma once

class QDialog;
class QWidget;

// Makes a dialog of the desktop (file, print) a window of its own that stays above the
// application's window and blocks it while open. It is deliberately not a child widget of the
// application: the workspace's style sheet would otherwise restyle the desktop's dialog.
void placeSystemDialog(QDialog *dialog, QWidget *over);
