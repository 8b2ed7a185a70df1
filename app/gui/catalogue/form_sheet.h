#pragma once

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
class SheetDialog;

// The frame the catalogue's write dialogs share: a scrolling column of the form over "Cancel"
// (or "Close") and the main button.
namespace form_sheet {

// A wrapped line of plain text, read by screen readers.
QLabel *text(const QString &text, QWidget *parent);

// The scrolling column inside the dialog's outer layout; content is the widget it lays out.
QVBoxLayout *scrollingColumn(SheetDialog *dialog, QVBoxLayout *outer, QWidget **content);

struct Buttons {
    QPushButton *cancel = nullptr;
    QPushButton *confirm = nullptr;
};
// "Cancel" rejects the dialog unless busy() says a request runs; the main button runs confirm.
Buttons cancelAndConfirm(SheetDialog *dialog, QVBoxLayout *outer, const QString &confirmLabel,
                         std::function<bool()> busy, std::function<void()> confirm);

}  // namespace form_sheet
