#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include "base/net/api.h"
#include "base/platform/platform.h"
#include "base/session/session.h"
#include "gui/catalogue/catalogue_details_dialog.h"
#include "gui/catalogue/catalogue_fields_dialog.h"
#include "gui/catalogue/catalogue_studio_page.h"
#include "gui/catalogue/catalogue_thumbnail.h"
#include "gui/catalogue/photo_file.h"
#include "gui/catalogue/photographs_dialog.h"
#include "gui/catalogue/selling_units_dialog.h"
#include "gui/kit/virtual_card_list.h"
#include "support/fake_file_picker.h"
#include "support/gui/records_world.h"


// Json values compared as their compact text, so a failure prints both.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(json::toText(actual), json::toText(expected))

// The catalogue studio on the sample shop: the list and its search, the module gating, one
// action at a time followed by the Session's refresh and a reload, and the dialogs' outcome
// rules against the stand-in platform.
class CatalogueStudioTest : public QObject {
    Q_OBJECT
private:
    // Started once in initTestCase() and kept for the whole run, so products, photographs and the
    // request log accumulate across test functions.
    RecordsWorld m_world;
    // Registered by address as the file selection, so it has to live as long as pages may ask for
    // a file. Tests choose its answer through nextPath and count its uses through opened.
    FakeFilePicker m_files;
    QTemporaryDir m_folder;

    Session &session() { return m_world.session(); }
    StandinPlatform &platform() { return m_world.platform(); }

    PageContext context()
    {
        PageContext context;
        context.session = &session();
        context.api = session().api();
        context.role = QStringLiteral("administrator");
        context.administrator = true;
        context.describe = describeFunction();
        // The page calls this after an action. It runs the real refresh of the session, which is
        // why tests can count its workspace request in the log.
        context.refreshSession = [this] { return session().refresh(); };
        return context;
    }

    std::unique_ptr<CatalogueStudioPage> openStudio()
    {
        auto page = std::make_unique<CatalogueStudioPage>(context());
        page->resize(900, 700);
        page->show();
        // An error ends the wait as well as items do, so a test of a failing load does not sit out
        // the 15 seconds. A timeout only warns; the page is still returned and the caller's own
        // checks have to fail.
        if (!QTest::qWaitFor([&page] { return page->studio()->items().size() > 0 || !page->studio()->errorText().isEmpty(); },
                             15000))
            qWarning("the studio did not load");
        return page;
    }

    // Returns the first record whose name contains the text, case-sensitively, and which is not
    // archived; a record without the "archived" key counts as not archived. With no match the
    // result is a null value.
    Json product(const QString &name)
    {
        for (const Json &record : m_world.list(QStringLiteral("products"))) {
            if (json::textAt(record, "name").contains(name) && record.value("archived", false) != Json(true))
                return record;
        }
        return Json();
    }

    // A real PNG of the given side written to the test folder, padded to at least bytes.
    QString imageFile(const QString &name, int side, QColor colour, qint64 bytes = 0)
    {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Zero bytes go after the finished PNG, where decoders no longer look, so the file has an
        // exact size and still opens as an image. Asking for SizeLimit + 1 gives a file one byte
        // too large; a request smaller than the encoded image changes nothing.
        if (bytes > data.size())
            data.append(QByteArray(bytes - data.size(), '\0'));
        const QString path = m_folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(data);
        return path;
    }

    // Searches the children of the page's window until a visible dialog of the type appears, or
    // returns null after 10 seconds. The visibility check skips closed dialogs that have not been
    // deleted yet. Waiting also runs the event loop, which lets the page's pending work go on.
    template <typename Dialog>
    Dialog *waitForDialog(QWidget *page)
    {
        Dialog *found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (Dialog *dialog : page->window()->findChildren<Dialog *>()) {
                if (dialog->isVisible())
                    found = dialog;
            }
            return found != nullptr;
        }, 10000);
        return found;
    }

    // Lists later requests as "METHOD path" in log order. The query is cut off at the question
    // mark, so "/x/?page=2" becomes "/x/" and tests can compare without knowing the parameters.
    QStringList pathsSince(qint64 seq)
    {
        QStringList paths;
        for (const Json &entry : platform().requests()) {
            if (entry.at("seq").get<qint64>() > seq)
                paths.append(json::textAt(entry, "method") + u' ' + json::textAt(entry, "path").section(u'?', 0, 0));
        }
        return paths;
    }
    // Relies on the last log entry having the highest number. An empty log gives 0, which works as
    // a starting point for pathsSince().
    qint64 lastSeq()
    {
        const Json log = platform().requests();
        return log.empty() ? 0 : log.back().at("seq").get<qint64>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_world.start(), qPrintable(m_world.failure()));
        // From here on a page that asks for a file gets the fake picker's answer, so no file
        // window waits for a person. It comes after the world has started and before a page is
        // opened.
        platform::registry().registerFileSelection(&m_files);
    }

    // Also runs after a function that failed halfway, so a fault it left set cannot break the
    // requests of the next one.
    void cleanup()
    {
        platform().clearFaults();
        m_files.nextPath.reset();
    }

    void searchNarrowsTheCountAndBuildsOnlyVisibleCards()
    {
        auto page = openStudio();
        const qsizetype total = page->studio()->items().size();
        // The list has to be long for the check on live cards to mean something: with 300 rows or
        // more, fewer than 20 cards shows that rows outside the view get no widgets.
        QVERIFY(total >= 300);
        // A single arg() call replaces both places marked %1, so 300 items would read "300 of 300
        // items".
        QCOMPARE(page->countLabel()->text(), QStringLiteral("%1 of %1 items").arg(total));
        QVERIFY(page->list()->liveCards() < 20);
        // The label and the row count are read straight away without waiting, so the search has to
        // filter the loaded items synchronously.
        page->studio()->setSearchText(QStringLiteral("lamp"));
        QCOMPARE(page->countLabel()->text(), QStringLiteral("6 of %1 items").arg(total));
        QCOMPARE(page->list()->rowCount(), 6);
        // TAVOLY_CATALOGUE_SHOTS=folder keeps a picture of the page for a person to look at.
        if (const QString shots = qEnvironmentVariable("TAVOLY_CATALOGUE_SHOTS"); !shots.isEmpty()) {
            QTest::qWait(300);  // thumbnails decoded on workers
            page->grab().save(shots + QStringLiteral("/catalogue_studio.png"));
        }
        QVERIFY(!page->hintLabel()->isVisible());
        QVERIFY(page->addServiceButton()->isVisible());
    }

    void cardsShowTheActionsOfTheirKind()
    {
        auto page = openStudio();
        page->studio()->setSearchText(QStringLiteral("Photocopy A4"));
        // Cards are built on demand, so row 0 may have none right after the search; cardAt() is
        // polled until it does.
        QTRY_VERIFY(page->list()->cardAt(0));
        QStringList names;
        for (QToolButton *button : page->list()->cardAt(0)->findChildren<QToolButton *>())
            names.append(button->toolTip());
        // Compares the complete list, so an additional, missing or reordered button fails the
        // test.
        QCOMPARE(names, (QStringList{"Product or service specifications", "Upload photograph", "Manage photographs",
                                     "Consumed materials"}));
        const QToolButton *first = page->list()->cardAt(0)->findChildren<QToolButton *>().first();
        // Tooltips repeat from card to card. The accessible name adds the item's name so that a
        // screen reader can tell the buttons apart.
        QVERIFY(first->accessibleName().startsWith(QStringLiteral("Product or service specifications Photocopy A4")));
    }

    void failedFirstLoadShowsNeitherButtonsNorHint()
    {
        // The fault must be in place before the page opens, because opening starts the first load.
        // No count is given here; cleanup() removes the fault.
        QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/industry/workspace/"),
                                    QStringLiteral("status"), Json{{"status", 503}}));
        auto page = openStudio();
        QTRY_VERIFY(!page->errorLabel()->text().isEmpty());
        QVERIFY(!page->hintLabel()->isVisible());
        QVERIFY(!page->addServiceButton()->isVisible());
        QVERIFY(!page->fieldsButton()->isVisible());
        QCOMPARE(page->studio()->items().size(), std::size_t(0));
    }

    void actionThenRefreshThenLoad()
    {
        auto page = openStudio();
        const Json juice = product(QStringLiteral("Mango Juice"));
        // Taken after the page has loaded and the product has been looked up, so that the first
        // request counted is the dialog's own.
        const qint64 before = lastSeq();
        page->startAction(CatalogueStudio::ItemAction::SellingUnits, juice);
        // The studio has to be busy as soon as startAction() returns, before the dialog appears;
        // otherwise a second action could start in between.
        QVERIFY(page->studio()->busy());
        SellingUnitsDialog *dialog = waitForDialog<SellingUnitsDialog>(page.get());
        QVERIFY(dialog);
        QVERIFY(!page->refreshButton()->isEnabled());
        dialog->addRow({QStringLiteral("Crate"), QStringLiteral("24")});
        // A row with a blank label is left out when saving: the body checked below contains only
        // the crate.
        dialog->addRow({QStringLiteral("  "), QStringLiteral("6")});
        dialog->finish(QDialog::Accepted);
        QTRY_VERIFY_WITH_TIMEOUT(!page->studio()->busy(), 15000);
        QCOMPARE(page->errorLabel()->text(), QString());
        const QStringList paths = pathsSince(before);
        const QString units = QStringLiteral("/api/industry/items/%1/units/").arg(json::textAt(juice, "id"));
        const qsizetype put = paths.indexOf(QStringLiteral("PUT ") + units);
        QCOMPARE(paths.indexOf(QStringLiteral("GET ") + units), 0);
        // indexOf() gives -1 for a missing entry, so this proves both that the PUT was sent and
        // that it came after the dialog's GET at index 0.
        QVERIFY(put > 0);
        // The Session's refresh reads the workspace once, the studio's load once more, after it.
        QCOMPARE(paths.mid(put).count(QStringLiteral("GET /api/industry/workspace/")), 2);
        // The factor travels as the text "24", not as a number. Taking the last request on this
        // path also shows that nothing read the units again after the PUT.
        QCOMPARE_JSON(platform().requests(units).back().at("body"),
                 Json::parse(R"([{"label": "Crate", "factor": "24"}])"));
        // Read from the session and not from the platform, so it shows that the refresh brought
        // the saved unit into the products the application works with.
        QCOMPARE_JSON(session().products().find(json::textAt(juice, "id"))->value("sale_units").at(0).at("label"), Json("Crate"));

        // A refused change shows its error and skips the refresh and the reload.
        const qint64 again = lastSeq();
        page->startAction(CatalogueStudio::ItemAction::SellingUnits, juice);
        dialog = waitForDialog<SellingUnitsDialog>(page.get());
        QVERIFY(dialog);
        // The crate was saved with a factor of 24 above, so 12 is a change to an existing factor,
        // which the platform refuses.
        dialog->factorInput(0)->setText(QStringLiteral("12"));
        dialog->finish(QDialog::Accepted);
        QTRY_VERIFY_WITH_TIMEOUT(!page->studio()->busy(), 15000);
        QVERIFY2(page->errorLabel()->text().contains(QStringLiteral("conversion factors cannot change")),
                 qPrintable(page->errorLabel()->text()));
        QVERIFY(!pathsSince(again).contains(QStringLiteral("GET /api/industry/workspace/")));

        // A dialog closed without changes is still followed by the refresh and the reload.
        const qint64 cancelled = lastSeq();
        page->startAction(CatalogueStudio::ItemAction::SellingUnits, juice);
        dialog = waitForDialog<SellingUnitsDialog>(page.get());
        dialog->tapOutside();
        QTRY_VERIFY_WITH_TIMEOUT(!page->studio()->busy(), 15000);
        QCOMPARE(pathsSince(cancelled).count(QStringLiteral("GET /api/industry/workspace/")), 2);
        // The refused change left its message on the page; a later action that succeeds has to
        // clear it.
        QVERIFY(page->errorLabel()->text().isEmpty());
    }

    void photographUploadReplaceAndRetry()
    {
        auto page = openStudio();
        const Json item = product(QStringLiteral("Toothpaste"));
        const QString id = json::textAt(item, "id");

        // One byte over the limit is refused before anything is sent.
        m_files.nextPath = imageFile(QStringLiteral("big.png"), 8, Qt::red, CataloguePhotos::SizeLimit + 1);
        const qint64 before = lastSeq();
        page->startAction(CatalogueStudio::ItemAction::UploadPhoto, item);
        QTRY_VERIFY(!page->studio()->busy());
        QCOMPARE(page->errorLabel()->text(), QStringLiteral("Choose an image smaller than 2 MB."));
        QVERIFY(!pathsSince(before).contains(QStringLiteral("POST /api/industry/items/%1/photos/").arg(id)));

        // Exactly at the limit is accepted and sent unchanged.
        const QString limitFile = imageFile(QStringLiteral("limit.png"), 8, Qt::blue, CataloguePhotos::SizeLimit);
        m_files.nextPath = limitFile;
        page->startAction(CatalogueStudio::ItemAction::UploadPhoto, item);
        QTRY_VERIFY_WITH_TIMEOUT(!page->studio()->busy(), 20000);
        QCOMPARE(page->errorLabel()->text(), QString());
        QFile sent(limitFile);
        sent.open(QIODevice::ReadOnly);
        const Json uploads = platform().requests(QStringLiteral("/api/industry/items/%1/photos/").arg(id));
        // The body is compared with the file's bytes, padding included, so decoding and encoding
        // the image again before the upload would fail here.
        QCOMPARE(json::textAt(uploads.back().at("body"), "image_base64").toLatin1(), sent.readAll().toBase64());
        // Kept until the end of the test, where the picture after the replacement must differ from
        // it.
        const Json uploaded = session().products().find(id)->value("thumbnail_base64");
        QVERIFY(uploaded.is_string());

        // A replacement whose reply is lost stays with the studio and is resent byte for byte,
        // also after the dialog was closed and opened again.
        m_files.nextPath = imageFile(QStringLiteral("new.png"), 12, Qt::green);
        page->startAction(CatalogueStudio::ItemAction::ManagePhotos, item);
        PhotographsDialog *dialog = waitForDialog<PhotographsDialog>(page.get());
        QVERIFY(dialog);
        const Json photo = dialog->photos()->photos().at(0);
        const QString photoPath = QStringLiteral("/api/industry/photos/%1/").arg(json::textAt(photo, "id"));
        // Set only after the dialog has loaded, and for PUT on this one photograph, so its other
        // requests still get their replies. It stays in force until clearFaults() below.
        QVERIFY(platform().setFault(QStringLiteral("PUT"), photoPath, QStringLiteral("drop"), Json{{"count", 0}}));
        dialog->photos()->replace(photo);
        SheetDialog *confirm = nullptr;
        // The macro evaluates the expression repeatedly, and each pass assigns confirm again, so
        // it holds the sheet once the wait ends. The title is needed because the search by type
        // can also find other open sheets.
        QTRY_VERIFY((confirm = [&]() -> SheetDialog * {
            for (SheetDialog *open : page->window()->findChildren<SheetDialog *>()) {
                if (open->isVisible() && open->windowTitle() == QStringLiteral("Replace this photograph?"))
                    return open;
            }
            return nullptr;
        }()));
        QVERIFY(!confirm->findChild<QLabel *>(QStringLiteral("photoPreview"))->pixmap().isNull());
        confirm->finish(QDialog::Accepted);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->photos()->busy(), 20000);
        // With the reply lost, the client cannot know whether the platform stored the picture, so
        // it keeps the body and offers a retry instead of dropping it.
        QVERIFY(dialog->photos()->hasPending(photo));
        QVERIFY(dialog->findChildren<QToolButton *>().first()->toolTip() == QStringLiteral("Retry photograph replacement"));
        dialog->finish(QDialog::Accepted);
        QTRY_VERIFY_WITH_TIMEOUT(!page->studio()->busy(), 20000);
        // The dialog is finished by now. The body survives because the studio holds it under the
        // photograph's id, where the next dialog finds it.
        QVERIFY(page->studio()->pendingPhotoReplacements().contains(json::textAt(photo, "id")));

        QVERIFY(platform().clearFaults());
        // Compared after the retry. The same count shows that replace() sent the kept body without
        // asking for a file.
        const int chosenBefore = m_files.opened;
        page->startAction(CatalogueStudio::ItemAction::ManagePhotos, item);
        dialog = waitForDialog<PhotographsDialog>(page.get());
        QVERIFY(dialog);
        // On a photograph with a pending replacement this resends at once: the test answers no
        // confirmation sheet this time.
        dialog->photos()->replace(dialog->photos()->photos().at(0));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->photos()->busy(), 20000);
        QCOMPARE(m_files.opened, chosenBefore);  // the kept body, no new file
        const Json attempts = platform().requests(photoPath);
        QVERIFY(attempts.size() >= 2);
        // At least two attempts are required first, since a single one would match itself. Equal
        // bodies mean the platform gets the same request again and not a new replacement.
        for (const Json &attempt : attempts)
            QCOMPARE(json::toText(attempt.at("body")), json::toText(attempts.at(0).at("body")));
        QVERIFY(!dialog->photos()->hasPending(photo));
        dialog->finish(QDialog::Accepted);
        QTRY_VERIFY_WITH_TIMEOUT(!page->studio()->busy(), 20000);
        // After the studio's refresh the till's products carry the new picture.
        const Json replaced = session().products().find(id)->value("thumbnail_base64");
        QVERIFY(replaced.is_string());
        QVERIFY(replaced != uploaded);
    }

    void cancelledPhotographChoicesSendNothing()
    {
        auto page = openStudio();
        const Json item = product(QStringLiteral("Shampoo"));
        const QString id = json::textAt(item, "id");
        const qint64 before = lastSeq();
        // With no path set the picker answers as if the user had closed it without choosing. The
        // action must then end by itself and leave the studio idle.
        m_files.nextPath.reset();
        page->startAction(CatalogueStudio::ItemAction::UploadPhoto, item);
        QTRY_VERIFY_WITH_TIMEOUT(!page->studio()->busy(), 15000);
        QVERIFY(!pathsSince(before).contains(QStringLiteral("POST /api/industry/items/%1/photos/").arg(id)));

        // The item gets a photograph straight from the platform, so there is one to replace.
        QFile seed(imageFile(QStringLiteral("seed.png"), 6, Qt::gray));
        QVERIFY(seed.open(QIODevice::ReadOnly));
        // Goes around the page on purpose: the first half of this test uploads nothing, and Manage
        // photographs needs at least one entry for at(0) below.
        QCOMPARE(m_world.call("POST", QStringLiteral("/api/industry/items/%1/photos/").arg(id),
                              Json{{"image_base64", seed.readAll().toBase64().toStdString()}})
                     .status,
                 201);
        m_files.nextPath = imageFile(QStringLiteral("other.png"), 6, Qt::yellow);
        page->startAction(CatalogueStudio::ItemAction::ManagePhotos, item);
        PhotographsDialog *dialog = waitForDialog<PhotographsDialog>(page.get());
        QVERIFY(dialog);
        const Json photo = dialog->photos()->photos().at(0);
        dialog->photos()->replace(photo);
        SheetDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = [&]() -> SheetDialog * {
            for (SheetDialog *open : page->window()->findChildren<SheetDialog *>()) {
                if (open->isVisible() && open->windowTitle() == QStringLiteral("Replace this photograph?"))
                    return open;
            }
            return nullptr;
        }()));
        // This time a file was chosen but the confirmation is dismissed. The choice must be
        // forgotten, so nothing is pending and no request of whatever method names this
        // photograph.
        confirm->tapOutside();
        QTRY_VERIFY(!dialog->photos()->busy());
        QVERIFY(!dialog->photos()->hasPending(photo));
        QCOMPARE(platform().requests(QStringLiteral("/api/industry/photos/%1/").arg(json::textAt(photo, "id"))).size(),
                 std::size_t(0));
        dialog->finish(QDialog::Accepted);
        QTRY_VERIFY_WITH_TIMEOUT(!page->studio()->busy(), 15000);
    }

    void previewDecodesOffTheUserInterfaceThread()
    {
        const QString path = imageFile(QStringLiteral("preview.png"), 800, Qt::darkCyan);
        const PhotoFile file = QCoro::waitFor(readPhotoFile(path, 200));
        // waitFor() runs an event loop on this thread until the read is done, so a different
        // thread id shows that the work really happened elsewhere.
        QVERIFY(file.readOn != QThread::currentThreadId());
        // The source is 800 pixels high and the call asks for 200, so the preview has to be scaled
        // down. The base64 text below still belongs to the unscaled file bytes.
        QCOMPARE(file.preview.height(), 200);
        QCOMPARE(file.base64.toLatin1(), file.bytes.toBase64());

        // WebP photographs are read too (Debian's image formats plugins).
        QImage square(300, 300, QImage::Format_RGB32);
        square.fill(Qt::magenta);
        const QString webp = m_folder.filePath(QStringLiteral("photo.webp"));
        // Saving fails when the WebP plugin is not installed, so that case is reported here and
        // not as a fault of readPhotoFile().
        QVERIFY(square.save(webp, "WEBP"));
        QCOMPARE(QCoro::waitFor(readPhotoFile(webp, 200)).preview.height(), 200);
    }

    void fieldEditRetriesTheSameBodyOnTheCollection()
    {
        auto page = openStudio();
        page->manageFields();
        CatalogueFieldsDialog *list = waitForDialog<CatalogueFieldsDialog>(page.get());
        QVERIFY(list);
        // Stays null when no field has this label; the sample shop is expected to have one.
        Json colour;
        for (const Json &field : list->fields()) {
            if (json::textAt(field, "label") == QLatin1String("Colour"))
                colour = field;
        }
        list->edit(colour);
        CatalogueFieldDialog *edit = waitForDialog<CatalogueFieldDialog>(page.get());
        QVERIFY(edit);
        // The kind of an existing field is fixed, so its input is locked while editing.
        QVERIFY(!edit->kindChoice()->isEnabled());
        // The input holds one choice per line. Blank lines are dropped and spaces trimmed, so
        // these five lines are sent as the four choices Black, Blue, Red and Green.
        edit->choicesInput()->setPlainText(QStringLiteral("Black\n\n  Blue \nRed\nGreen"));
        const QString path = QStringLiteral("/api/industry/catalogue-fields/");
        QVERIFY(platform().setFault(QStringLiteral("PUT"), path, QStringLiteral("drop"), Json{{"count", 0}}));
        edit->save();
        QTRY_COMPARE_WITH_TIMEOUT(edit->saveButton()->text(), QStringLiteral("Retry save"), 20000);
        // The inputs are locked while a retry is open; an edit now would make the second body
        // differ from the one the platform may already have stored.
        QVERIFY(!edit->labelInput()->isEnabled());
        QVERIFY(!edit->errorLabel()->text().isEmpty());
        QVERIFY(platform().clearFaults());
        // The dialog may be deleted once it closes. The guarded pointer then turns null, where a
        // plain pointer would be left dangling in the wait below.
        const QPointer<CatalogueFieldDialog> closing(edit);
        edit->save();
        QTRY_VERIFY_WITH_TIMEOUT(!closing || !closing->isVisible(), 20000);
        const Json puts = platform().requests(path);
        Json sent = Json::array();
        // The edit goes to the path of the whole collection, so other requests can share it; only
        // the PUT entries are compared.
        for (const Json &entry : puts) {
            if (json::textAt(entry, "method") == QLatin1String("PUT"))
                sent.push_back(entry.at("body"));
        }
        QVERIFY(sent.size() >= 2);
        for (const Json &body : sent)
            QCOMPARE(json::toText(body), json::toText(sent.at(0)));
        QCOMPARE_JSON(sent.at(0).at("choices"), Json::parse(R"(["Black", "Blue", "Red", "Green"])"));
        // The list has work of its own after the edit, so it is closed only once that is finished.
        QTRY_VERIFY(!list->busy());
        list->finish(QDialog::Accepted);
        QTRY_VERIFY_WITH_TIMEOUT(!page->studio()->busy(), 15000);
    }

    void storedChoiceOutsideTheChoicesIsKept()
    {
        auto page = openStudio();
        page->startAction(CatalogueStudio::ItemAction::Specifications, product(QStringLiteral("Body Lotion")));
        CatalogueDetailsDialog *dialog = waitForDialog<CatalogueDetailsDialog>(page.get());
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->details()->loaded());
        QString colour;
        QString imported;
        int choices = 0;
        // Labels serve only to find the fields. Inputs and saved values are addressed by the
        // field's id.
        for (const Json &field : dialog->details()->fields()) {
            if (json::textAt(field, "label") == QLatin1String("Colour")) {
                colour = json::textAt(field, "id");
                choices = int(field.at("choices").size());
            }
            if (json::textAt(field, "label") == QLatin1String("Imported"))
                imported = json::textAt(field, "id");
        }
        QComboBox *choice = dialog->choiceInput(colour);
        QCOMPARE(choice->currentText(), QStringLiteral("Silver"));
        QCOMPARE(choice->count(), choices + 2);  // "Not set", the choices and the stored value
        QCOMPARE(dialog->choiceInput(imported)->currentText(), QStringLiteral("No"));
        // Built without touching an input. The stored "Silver" has to survive although it is not
        // among the choices, and the "No" on screen has to become the JSON value false, not a
        // text.
        const Json body = dialog->details()->buildBody();
        QCOMPARE_JSON(body.at("values").at(json::toStd(colour)), Json("Silver"));
        QCOMPARE_JSON(body.at("values").at(json::toStd(imported)), Json(false));
        // An archived field with no stored value reads "—".
        bool archivedLine = false;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            archivedLine = archivedLine || label->text() == QStringLiteral("Old shelf code (archived): —");
        QVERIFY(archivedLine);
        dialog->finish(QDialog::Rejected);
        QTRY_VERIFY_WITH_TIMEOUT(!page->studio()->busy(), 15000);
    }

    void detailsReloadAfterAFailedSaveStartsAfresh()
    {
        auto page = openStudio();
        const Json lamp = product(QStringLiteral("Solar Lamp"));
        page->startAction(CatalogueStudio::ItemAction::Specifications, lamp);
        CatalogueDetailsDialog *dialog = waitForDialog<CatalogueDetailsDialog>(page.get());
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->details()->loaded());
        QString voltage;
        QString colour;
        QString imported;
        for (const Json &field : dialog->details()->fields()) {
            const QString label = json::textAt(field, "label");
            if (label == QLatin1String("Voltage"))
                voltage = json::textAt(field, "id");
            else if (label == QLatin1String("Colour"))
                colour = json::textAt(field, "id");
            else if (label == QLatin1String("Imported"))
                imported = json::textAt(field, "id");
        }
        QCOMPARE(dialog->textInput(voltage)->text(), QStringLiteral("12"));
        QCOMPARE(dialog->choiceInput(imported)->currentText(), QStringLiteral("Yes"));
        QVERIFY(dialog->findChildren<QLabel *>().size() > 0);
        dialog->textInput(voltage)->setText(QStringLiteral(" 24 "));
        // setText() does not emit textEdited, which Qt reserves for typing by the user, so the
        // signal is sent by hand. The same holds for activated on the combo box below.
        Q_EMIT dialog->textInput(voltage)->textEdited(QStringLiteral(" 24 "));
        // Index 0 is the "Not set" entry, so this clears the stored "Yes"; the body below carries
        // null for it.
        dialog->choiceInput(imported)->setCurrentIndex(0);
        Q_EMIT dialog->choiceInput(imported)->activated(0);

        const QString path = dialog->details()->path();
        // A count of 1 makes only the first PUT fail, so the later save goes through without
        // clearing the fault.
        QVERIFY(platform().setFault(QStringLiteral("PUT"), path, QStringLiteral("status"), Json{{"status", 500}, {"count", 1}}));
        dialog->save();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->saveButton()->text(), QStringLiteral("Retry save"), 20000);
        // The retry button shows that a body is being held, so it can be dereferenced. In it the
        // typed " 24 " has been trimmed to "24".
        const Json frozen = *dialog->details()->frozenBody();
        QCOMPARE_JSON(frozen.at("values").at(json::toStd(voltage)), Json("24"));
        QCOMPARE_JSON(frozen.at("values").at(json::toStd(imported)), Json());
        QVERIFY(!frozen.at("values").contains(std::string("archived")));
        QVERIFY(!dialog->textInput(voltage)->isEnabled());

        // Loading again abandons the held body together with the edits: the voltage returns from
        // 24 to the stored 12 and the input is unlocked.
        dialog->details()->load();
        QTRY_VERIFY(!dialog->details()->busy());
        QVERIFY(!dialog->details()->holdsFrozen());
        QTRY_COMPARE(dialog->textInput(voltage)->text(), QStringLiteral("12"));
        QVERIFY(dialog->textInput(voltage)->isEnabled());
        const QPointer<CatalogueDetailsDialog> closing(dialog);
        dialog->save();
        QTRY_VERIFY_WITH_TIMEOUT(!closing || !closing->isVisible(), 20000);
        Json puts = Json::array();
        for (const Json &entry : platform().requests(path)) {
            if (json::textAt(entry, "method") == QLatin1String("PUT"))
                puts.push_back(entry);
        }
        // One PUT from the failed save and one from the save after reloading. More would mean that
        // the abandoned body had been sent again.
        QCOMPARE(puts.size(), std::size_t(2));
        // A retry repeats its operation id so that it counts as the same operation. After a reload
        // the save is a new one and needs a new id, or it could be taken for the earlier one.
        QVERIFY(puts.at(0).at("body").at("operation_id") != puts.at(1).at("body").at("operation_id"));
        // The colour was never edited, yet it is in the body: a save sends values of untouched
        // fields as well.
        QCOMPARE_JSON(puts.at(1).at("body").at("values").at(json::toStd(colour)), Json("Black"));
        QTRY_VERIFY_WITH_TIMEOUT(!page->studio()->busy(), 15000);
    }
};

// With Qt Widgets enabled this creates a QApplication, which the pages and dialogs need before a
// widget can be constructed.
QTEST_MAIN(CatalogueStudioTest)
#include "tst_catalogue_studio.moc"
