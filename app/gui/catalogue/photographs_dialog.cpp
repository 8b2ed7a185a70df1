/*
 * Shows an item's photographs as cards and carries out the dialog side of changing them. A click
 * on a card goes to CataloguePhotos, which comes back through three hooks when it needs a
 * replacement file, a delete confirmation or a message shown; its changed signal then rebuilds the
 * cards. Choosing a file runs in a fixed order: path, size check, read, and for a replacement a
 * preview to confirm. The upload of a new photograph shares the first steps but needs no dialog.
 * The dialog can close while a coroutine waits, so its own steps test a guarded pointer after
 * waiting.
 */
#include "gui/catalogue/photographs_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/catalogue/catalogue_studio.h"
#include "base/platform/platform.h"
#include "gui/catalogue/catalogue_dialog_parts.h"
#include "gui/catalogue/catalogue_thumbnail.h"
#include "gui/catalogue/photo_file.h"
#include "gui/kit/message_bar.h"
#include "gui/records/dialog_parts.h"
#include "base/platform/file_selection.h"

namespace {

constexpr int PreviewHeight = 200;

// "Replace this photograph?" with the chosen picture; true for "Replace".
QCoro::Task<bool> confirmReplacement(QWidget *context, QImage preview)
{
    // Made on the heap because it has to outlive this function's suspension; closing it deletes
    // it, so nothing below touches it once the result is in.
    auto *dialog = new SheetDialog(context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setClosesOnOutsideTap(true);
    QVBoxLayout *layout = catalogue_parts::sheetColumn(dialog, QStringLiteral("Replace this photograph?"), QSize(440, 360));
    auto *picture = new QLabel(dialog);
    picture->setObjectName(QStringLiteral("photoPreview"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setMinimumHeight(PreviewHeight);
    // A null preview means the bytes could not be drawn. The user can still press Replace, since
    // the preview is there to inform and does not decide whether the file is accepted.
    if (preview.isNull()) {
        picture->setText(QStringLiteral("Image preview unavailable"));
    } else {
        picture->setPixmap(QPixmap::fromImage(preview));
        picture->setAccessibleName(QStringLiteral("Chosen photograph"));
    }
    layout->addWidget(picture);
    layout->addWidget(catalogue_parts::note(QStringLiteral("The new photograph keeps the same catalogue position."), dialog));
    auto *buttons = new QDialogButtonBox(dialog);
    QObject::connect(dialog_parts::addButton(buttons, QStringLiteral("Cancel"), QDialogButtonBox::RejectRole, "text"),
                     &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Rejected); });
    QObject::connect(dialog_parts::addButton(buttons, QStringLiteral("Replace"), QDialogButtonBox::AcceptRole),
                     &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Accepted); });
    layout->addWidget(buttons);
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    // Anything but the Replace button, including Cancel, counts as no.
    co_return result == QDialog::Accepted;
}

}  // namespace

QCoro::Task<std::optional<QString>> choosePhotographPath(QWidget *context)
{
    QCoro::Task<std::optional<QString>> choosing = platform::fileSelection().choosePath(
        context, QStringLiteral("Choose a photograph"), CataloguePhotos::extensions());
    const std::optional<QString> path = co_await std::move(choosing);
    // The size is checked here, before either caller reads the file into memory. A file that
    // vanished after being chosen arrives as -1, and an exception from the check passes on to the
    // caller.
    if (path)
        CataloguePhotos::checkSize(photoFileSize(*path));
    co_return path;
}

// The shared Api and the item are taken by value, so the coroutine keeps its own copies across
// each wait. The context widget is used for the file choice alone and not after it.
QCoro::Task<> uploadPhotograph(QWidget *context, std::shared_ptr<Api> api, Json item)
{
    QCoro::Task<std::optional<QString>> choosing = choosePhotographPath(context);
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path)
        co_return;
    // Height 0 skips decoding, as nothing is previewed on this path.
    QCoro::Task<PhotoFile> reading = readPhotoFile(*path, 0);
    const PhotoFile file = co_await std::move(reading);
    QCoro::Task<> sending = CataloguePhotos::upload(api, json::textAt(item, "id"), file.base64);
    co_await std::move(sending);
}

PhotographsDialog::PhotographsDialog(QWidget *context, CatalogueStudio *studio, Json item, Json photos)
    : SheetDialog(context), m_cards(nullptr), m_done(nullptr)
{
    // The hooks hold this guarded pointer rather than the bare dialog, because they can be called
    // after a wait during which the dialog was destroyed. They then answer as if the user had
    // cancelled: no file, no deletion, no message.
    const QPointer<PhotographsDialog> self(this);
    CataloguePhotos::Hooks hooks;
    hooks.chooseReplacement = [self]() -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        QCoro::Task<std::optional<QString>> choosing = self->chooseReplacement();
        co_return co_await std::move(choosing);
    };
    hooks.confirmDelete = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        QCoro::Task<bool> asking = catalogue_parts::confirm(self, QStringLiteral("Delete this photograph?"), QString(),
                                                            QStringLiteral("Delete"));
        co_return co_await std::move(asking);
    };
    hooks.message = [self](const QString &text) {
        if (self)
            message(self, text);
    };
    // The hooks must be complete before this line, as they are moved into the model. The model is
    // a child of the dialog and has to exist before rebuild() reads it.
    m_photos = new CataloguePhotos(studio, item, std::move(photos), std::move(hooks), this);
    const QString heading = json::textAt(item, "name") + QStringLiteral(" photographs");
    setClosesOnOutsideTap(true);
    QVBoxLayout *layout = catalogue_parts::sheetColumn(this, heading, QSize(460, 480));
    layout->addWidget(catalogue_parts::note(
        QStringLiteral("The first photograph is used at checkout. Changes need an online connection."), this));
    m_cards = catalogue_parts::scrollingRows(this, layout);
    auto *buttons = new QDialogButtonBox(this);
    m_done = dialog_parts::addButton(buttons, QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    connect(m_done, &QPushButton::clicked, this, [this] { finish(QDialog::Accepted); });
    layout->addWidget(buttons);
    // Connected before the first rebuild(), which fills the cards from the photographs passed in
    // without waiting for a signal.
    connect(m_photos, &CataloguePhotos::changed, this, &PhotographsDialog::rebuild);
    rebuild();
}

QCoro::Task<std::optional<QString>> PhotographsDialog::chooseReplacement()
{
    const QPointer<PhotographsDialog> self(this);
    QCoro::Task<std::optional<QString>> choosing = choosePhotographPath(this);
    const std::optional<QString> path = co_await std::move(choosing);
    // Nothing chosen and a dialog that has gone end the same way. The test comes before any
    // further use of this.
    if (!path || !self)
        co_return std::nullopt;
    QCoro::Task<PhotoFile> reading = readPhotoFile(*path, PreviewHeight);
    const PhotoFile file = co_await std::move(reading);
    // Reading a large file takes time, so the dialog is tested again before it serves as the
    // parent of the confirmation. After that step no member is used, so no third test is needed.
    if (!self)
        co_return std::nullopt;
    QCoro::Task<bool> asking = confirmReplacement(this, file.preview);
    const bool replace = co_await std::move(asking);
    if (!replace)
        co_return std::nullopt;
    co_return file.base64;
}

void PhotographsDialog::rebuild()
{
    // The cards are thrown away and made anew each time, so a button's state is set once, when it
    // is built, and never updated in place.
    catalogue_parts::clearRows(m_cards);
    const bool busy = m_photos->busy();
    // Done is held back while a request runs, though a tap outside can still close the dialog.
    m_done->setEnabled(!busy);
    int index = 0;
    for (const Json &photo : m_photos->photos()) {
        auto *card = new QFrame(this);
        card->setFrameShape(QFrame::StyledPanel);
        card->setObjectName(QStringLiteral("photoCard"));
        auto *row = new QHBoxLayout(card);
        // The thumbnail widget is given an object holding just this one key, not the whole
        // photograph record.
        Json picture = Json::object();
        picture["thumbnail_base64"] = json::at(photo, "thumbnail_base64");
        row->addWidget(new CatalogueThumbnail(picture, 44, card));
        const QString heading = index == 0 ? QStringLiteral("Primary photograph") : QStringLiteral("Photograph");
        auto *label = new QLabel(heading, card);
        row->addWidget(label, 1);
        const bool pending = m_photos->hasPending(photo);
        // Used for accessible names, so that equal-looking cards can be told apart: index 0 reads
        // "Primary photograph", index 1 reads "Photograph 2".
        const QString place = index == 0 ? QString() : QString::number(index + 1);
        const auto add = [&](char32_t glyph, const QString &tip, auto action) {
            QToolButton *button = catalogue_parts::iconButton(glyph, tip, heading + (place.isEmpty() ? QString() : u' ' + place), card);
            button->setEnabled(!busy);
            // The photograph is captured by value, since the loop variable is gone by the time of
            // a click. The action is a pointer to a CataloguePhotos member, which lets one helper
            // serve all the buttons.
            connect(button, &QToolButton::clicked, this, [this, photo, action] { (m_photos->*action)(photo); });
            row->addWidget(button);
        };
        add(catalogue_parts::Edit,
            pending ? QStringLiteral("Retry photograph replacement") : QStringLiteral("Replace photograph"),
            &CataloguePhotos::replace);
        // Discarding makes sense only while a replacement is kept, and the button above then
        // offers a retry of it.
        if (pending)
            add(catalogue_parts::Refresh, QStringLiteral("Refresh photograph and discard pending replacement"),
                &CataloguePhotos::refreshAndDiscard);
        add(catalogue_parts::Star, QStringLiteral("Use as primary photograph"), &CataloguePhotos::makePrimary);
        add(catalogue_parts::Delete, QStringLiteral("Delete photograph"), &CataloguePhotos::remove);
        // Inserting before the layout's last item keeps the cards in list order and leaves that
        // item at the end.
        m_cards->insertWidget(m_cards->count() - 1, card);
        ++index;
    }
}
