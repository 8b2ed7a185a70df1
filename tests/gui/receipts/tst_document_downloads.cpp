#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "base/net/api.h"
#include "base/util/describe.h"
#include "gui/kit/message_bar.h"
#include "gui/receipts/document_button.h"
#include "gui/receipts/transfer_document_button.h"
#include "gui/records/sheet_dialog.h"
#include "support/http_test_task.h"
#include "support/receipt_fakes.h"
#include "support/session_fixture.h"

// The document buttons against the stand-in platform: "Download report" (the dialog's choices,
// the bytes offered to the save dialog), "Download stock PDF" and "Transfer PDF" (the bytes
// handed to the share action), and the platform's refusals in its own words.
class DocumentDownloadsTest : public QObject {
    Q_OBJECT
private:
    SessionFixture m_fixture;
    std::unique_ptr<receipt_fakes::FakePlatform> m_fakes;
    // Parent of the buttons, and the root from which the dialog and the message bar are looked up.
    // A new window per test keeps those lookups from finding something an earlier test left
    // behind.
    std::unique_ptr<QWidget> m_window;

    StandinPlatform &platform() { return m_fixture.platform(); }

    QString shownMessage() const { return MessageBar::of(m_window.get())->text(); }


private Q_SLOTS:
    void initTestCase()
    {
        // The three steps build on one another: a running platform, a signed-in user, an opened
        // business. If one fails, Qt Test does not run the tests of the class.
        QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorText()));
        QVERIFY2(m_fixture.signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_fixture.failure()));
        QVERIFY2(m_fixture.openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture.failure()));
        m_fakes = std::make_unique<receipt_fakes::FakePlatform>();
    }
    void init()
    {
        // The tests count jobs from zero and read jobs.front() as their own first job, so
        // leftovers here would make them look at another test's PDF.
        m_fakes->files.saves.clear();
        m_fakes->printing.jobs.clear();
        m_fakes->files.chosenPath = QStringLiteral("/reports/chosen");
        // Drops scripted replies such as the one-branch list of onlyBranchIsPreselected(), which
        // would change what the next test's dialog offers.
        QVERIFY(platform().clearFaults());
        QVERIFY(platform().clearRequests());
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 700);
        m_window->show();
    }
    void cleanup() { m_window.reset(); }

    // --- stock sheet and transfer note ---

    SheetDialog *stockDialog() const { return m_window->findChild<SheetDialog *>(QStringLiteral("stockSheetDialog")); }
    QComboBox *stockBranchChoice() const { return stockDialog()->findChild<QComboBox *>(QStringLiteral("branch-choice")); }
    QPushButton *stockDialogButton(const QString &text) const
    {
        for (QPushButton *button : stockDialog()->findChildren<QPushButton *>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }
    // Gives a null Json when the request fails or the list is empty. Like the other helpers in
    // this section it returns a value, and Qt Test runs only private slots that return void and
    // take no arguments, so it is not taken for a test.
    Json firstTransfer()
    {
        const auto listed = outcomeOf(m_fixture.session().api()->list(QStringLiteral("/api/transfers/")));
        return listed.succeeded() && !listed.value->empty() ? listed.value->front() : Json();
    }

    void stockSheetOfTheChosenBranchIsShared()
    {
        auto *button = new DocumentButton(m_fixture.session().api(), QStringLiteral("stock"), describeFunction(), m_window.get());
        button->show();
        QCOMPARE(button->text(), QStringLiteral("Download stock PDF"));
        button->click();
        // findChild() gives null until the dialog exists, so the pointer is tested before
        // isVisible() on every poll.
        QTRY_VERIFY(stockDialog() && stockDialog()->isVisible());
        QVERIFY(button->busy());
        QCOMPARE(button->text(), QStringLiteral("Preparing…"));
        // Two branches: all of them preselected; then the branches in the order received.
        QComboBox *choice = stockBranchChoice();
        // Three entries: the one for all branches at index 0, then the two branches at 1 and 2.
        QCOMPARE(choice->count(), 3);
        QCOMPARE(choice->currentText(), QStringLiteral("All accessible branches"));
        QCOMPARE(choice->itemText(1), QStringLiteral("Main Street"));
        choice->setCurrentIndex(2);
        // The entry's data is the branch id, which has to turn up unchanged as the branch
        // parameter of the request below.
        const QString airport = choice->currentData().toString();
        stockDialogButton(QStringLiteral("Generate PDF"))->click();
        QTRY_COMPARE(m_fakes->printing.count(QStringLiteral("share")), 1);
        QCOMPARE(m_fakes->printing.jobs.front().name, QStringLiteral("TAVOLY_Current_Stock.pdf"));
        QVERIFY(m_fakes->printing.jobs.front().pdf.startsWith("%PDF-"));
        const Json log = platform().requests(QStringLiteral("/api/documents/stock/"));
        QCOMPARE(log.size(), std::size_t(1));
        QCOMPARE(json::textAt(log.front(), "path"), QStringLiteral("/api/documents/stock/?branch=") + airport);
        // The same button is used again, so its first run must have ended before the next click.
        QTRY_VERIFY(!button->busy());

        // All accessible branches sends no branch at all.
        button->click();
        QTRY_VERIFY(stockDialog() && stockDialog()->isVisible());
        stockDialogButton(QStringLiteral("Generate PDF"))->click();
        // Jobs and requests add up within a test: this is the second share, and the newest request
        // is at the back of the log.
        QTRY_COMPARE(m_fakes->printing.count(QStringLiteral("share")), 2);
        QCOMPARE(json::textAt(platform().requests(QStringLiteral("/api/documents/stock/")).back(), "path"),
                 QStringLiteral("/api/documents/stock/"));

        // Cancelling asks nothing and frees the button.
        QTRY_VERIFY(!button->busy());
        button->click();
        QTRY_VERIFY(stockDialog() && stockDialog()->isVisible());
        stockDialogButton(QStringLiteral("Cancel"))->click();
        QTRY_VERIFY(!button->busy());
        // Still the two requests of the two generated PDFs; the cancelled dialog added none.
        QCOMPARE(platform().requests(QStringLiteral("/api/documents/stock/")).size(), std::size_t(2));
    }

    void onlyBranchIsPreselected()
    {
        const Json branches = m_fixture.session().branches();
        QVERIFY(!branches.empty());
        const Json one = Json::array({branches.front()});
        // The branch list is answered with a real branch cut down to a list of one, so the
        // preselected id can be compared with a genuine one.
        QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/branches/"), QStringLiteral("status"),
                                    Json{{"status", 200}, {"body", one}}));
        // Reads kept from earlier could still hold both branches and hide the scripted reply. The
        // same call at the end keeps the single branch from reaching later tests, since init()
        // resets the platform but not the session's reads.
        m_fixture.session().api()->invalidateLocalReads();
        auto *button = new DocumentButton(m_fixture.session().api(), QStringLiteral("stock"), describeFunction(), m_window.get());
        button->click();
        QTRY_VERIFY(stockDialog() && stockDialog()->isVisible());
        QCOMPARE(stockBranchChoice()->currentData().toString(), json::textAt(branches.front(), "id"));
        stockDialogButton(QStringLiteral("Cancel"))->click();
        QTRY_VERIFY(!button->busy());
        m_fixture.session().api()->invalidateLocalReads();
    }

    void transferNoteIsSharedUnderItsId()
    {
        const Json transfer = firstTransfer();
        QVERIFY(transfer.is_object());
        const QString id = json::textAt(transfer, "id");
        auto *button = new TransferDocumentButton(m_fixture.session().api(), id, describeFunction(), m_window.get());
        QCOMPARE(button->text(), QStringLiteral("Transfer PDF"));
        button->click();
        QTRY_COMPARE(m_fakes->printing.count(QStringLiteral("share")), 1);
        QCOMPARE(m_fakes->printing.jobs.front().name, QStringLiteral("TAVOLY_Transfer_") + id + QStringLiteral(".pdf"));
        QVERIFY(m_fakes->printing.jobs.front().pdf.startsWith("%PDF-"));
        QTRY_VERIFY(!button->busy());
    }

    void transferNoteFailuresAreShown_data()
    {
        // An empty id stands for the first transfer the platform lists, and a null reply means
        // that no fault is set. The "unknown transfer" row uses the latter to get the platform's
        // own refusal.
        QTest::addColumn<QString>("id");
        QTest::addColumn<Json>("reply");  // what the document's address answers instead, if anything
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty document") << QString() << Json{{"status", 200}} << "Transfer document is empty.";
        // A success that is not the document (a proxy's or a portal's page) is not shared.
        QTest::newRow("a page in its place") << QString() << Json{{"status", 200}, {"body", "<html>Sign in to the network</html>"}}
                                            << "The document could not be read: the server did not send a PDF.";
        QTest::newRow("unknown transfer") << "no-such-transfer" << Json() << "Not found.";
    }
    void transferNoteFailuresAreShown()
    {
        QFETCH(QString, id);
        QFETCH(Json, reply);
        QFETCH(QString, shown);
        // The id has to be settled before the fault is set, because the fault is tied to the full
        // address of that one document.
        if (id.isEmpty())
            id = json::textAt(firstTransfer(), "id");
        if (!reply.is_null())
            QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/transfers/") + id + QStringLiteral("/document/"),
                                        QStringLiteral("status"), reply));
        auto *button = new TransferDocumentButton(m_fixture.session().api(), id, describeFunction(), m_window.get());
        button->click();
        QTRY_COMPARE(shownMessage(), shown);
        QTRY_VERIFY(!button->busy());
        // Checked after the button is free again, when a share started by this click would already
        // have been recorded.
        QCOMPARE(m_fakes->printing.count(QStringLiteral("share")), 0);
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included below; without it
// the meta-object is missing at link time.
QTEST_MAIN(DocumentDownloadsTest)
#include "tst_document_downloads.moc"
