#pragma once

#include <QList>

#include <qcoro/qcorotask.h>

#include "base/catalogue/catalogue_photos.h"
#include "gui/records/sheet_dialog.h"

class QPushButton;
class QVBoxLayout;

// "<item> photographs": one card per photograph (the first is the primary one) with replace or
// retry, discard of a kept replacement, make primary and delete; "Done" closes it. A tap outside
// closes it at any time, even while a replacement is on its way (the request completes, and
// the studio keeps or drops the replacement by its outcome).
class PhotographsDialog : public SheetDialog {
    Q_OBJECT
public:
    PhotographsDialog(QWidget *context, CatalogueStudio *studio, Json item, Json photos);

    CataloguePhotos *photos() const { return m_photos; }
    QPushButton *doneButton() const { return m_done; }

private:
    void rebuild();
    // Chooses, checks, reads and confirms a replacement file: its Base64 text or nothing.
    QCoro::Task<std::optional<QString>> chooseReplacement();

    CataloguePhotos *m_photos;
    QVBoxLayout *m_cards;
    QPushButton *m_done;
};

// "Upload photograph" of one item: choose, check the size, read on a worker, send.
QCoro::Task<> uploadPhotograph(QWidget *context, std::shared_ptr<Api> api, Json item);
// Chooses one image file; nothing when cancelled. Throws the size refusal for a file over the
// limit, before reading it.
QCoro::Task<std::optional<QString>> choosePhotographPath(QWidget *context);
