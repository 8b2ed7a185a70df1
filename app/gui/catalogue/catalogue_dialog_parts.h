#pragma once

#include <QLabel>
#include <QString>
#include <QToolButton>

#include <qcoro/qcorotask.h>

class QVBoxLayout;
class SheetDialog;

// The pieces the catalogue studio's dialogs share.
namespace catalogue_parts {

// Material icon code points of the studio's buttons.
enum Glyph : char32_t {
    Add = 0xe145,
    Checklist = 0xe6b1,
    AddPhoto = 0xe439,
    PhotoLibrary = 0xe413,
    Layers = 0xe53b,
    Ruler = 0xe41c,
    Flask = 0xea4b,
    Tune = 0xe429,
    Refresh = 0xe5d5,
    Edit = 0xe3c9,
    Star = 0xe838,
    Delete = 0xe872,
};

// An icon button named by its tooltip; with an item name the accessible name adds it, so a
// screen reader tells one card's buttons from the next card's.
QToolButton *iconButton(char32_t glyph, const QString &tooltip, const QString &itemName, QWidget *parent);
// A wrapped note in the dialog's text colour.
QLabel *note(const QString &text, QWidget *parent);
// The dialog's title line.
QLabel *title(const QString &text, QWidget *parent);
// A sheet's window title, size and column, the heading first.
QVBoxLayout *sheetColumn(SheetDialog *dialog, const QString &heading, QSize size);
// A scrolling column of rows added to layout; rows go before its closing stretch.
QVBoxLayout *scrollingRows(QWidget *owner, QVBoxLayout *layout);
// Takes every row out of such a column; a row leaves once its events are over (the pressed
// button may be in it).
void clearRows(QVBoxLayout *rows);
// "Cancel" and "Save" closing the dialog without and with a result.
void addCancelSave(SheetDialog *dialog, QVBoxLayout *layout);
// Asks a yes/no question over the context (a tap outside answers no).
QCoro::Task<bool> confirm(QWidget *context, QString question, QString detail, QString yes);

}  // namespace catalogue_parts
