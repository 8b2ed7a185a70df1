#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "base/net/api.h"
#include "base/util/describe.h"
#include "gui/kit/message_bar.h"
#include "gui/receipts/document_button.h"
#include "gui/receipts/report_download_dialog.h"
#include "gui/receipts/report_download_menu.h"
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
    std::unique_ptr<QWidget> m_window;
    ReportDownloadMenu *m_menu = nullptr;

    StandinPlatform &platform() { return m_fixture.platform(); }

    ReportDownloadDialog *dialog() const { return m_window->findChild<ReportDownloadDialog *>(); }
    QString shownMessage() const { return MessageBar::of(m_window.get())->text(); }

    // Presses the button and answers its dialog with these choices.
    void download(const QString &kind, const QString &file)
    {
        m_menu->click();
        QTRY_VERIFY(dialog() && dialog()->isVisible());
        dialog()->kindBox()->setCurrentIndex(dialog()->kindBox()->findData(kind));
        dialog()->formatBox()->setCurrentIndex(dialog()->formatBox()->findData(file));
        dialog()->downloadButton()->click();
    }
    QString lastReportQuery()
    {
        const Json log = platform().requests(QStringLiteral("/api/documents/report/"));
        return log.empty() ? QString() : json::textAt(log.back(), "path");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorText()));
        QVERIFY2(m_fixture.signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_fixture.failure()));
        QVERIFY2(m_fixture.openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture.failure()));
        m_fakes = std::make_unique<receipt_fakes::FakePlatform>();
    }
    void init()
    {
        m_fakes->files.saves.clear();
        m_fakes->printing.jobs.clear();
        m_fakes->files.chosenPath = QStringLiteral("/reports/chosen");
        QVERIFY(platform().clearFaults());
        QVERIFY(platform().clearRequests());
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 700);
        m_menu = new ReportDownloadMenu(m_fixture.session().api(), QStringLiteral("2000-01-01"),
                                        QStringLiteral("2099-12-31"), QString(), describeFunction(), m_window.get());
        m_window->show();
    }
    void cleanup() { m_window.reset(); }

    void chosenReportIsFetchedAndOfferedToSave()
    {
        const QString branch = m_fixture.session().branch().value_or(QString());
        QVERIFY(!branch.isEmpty());
        m_menu->setFilters(QStringLiteral("2000-01-01"), QStringLiteral("2099-12-31"), branch);
        QCOMPARE(m_menu->text(), QStringLiteral("Download report"));
        download(QStringLiteral("stock"), QStringLiteral("csv"));
        QTRY_COMPARE(m_fakes->files.saves.size(), 1);
        const auto &save = m_fakes->files.saves.front();
        QCOMPARE(save.title, QStringLiteral("Save report"));
        QCOMPARE(save.suggestedName, QStringLiteral("TAVOLY_stock_2099-12-31.csv"));
        QCOMPARE(save.extension, QStringLiteral("csv"));
        QVERIFY2(save.bytes.startsWith("Product,Branch,Quantity"), save.bytes.left(60).constData());
        QCOMPARE(lastReportQuery(), QStringLiteral("/api/documents/report/?kind=stock&file=csv&target=2&start=2000-01-01"
                                                   "&end=2099-12-31&branch=")
                                        + branch);
        QTRY_VERIFY(!m_menu->busy());
        QVERIFY(m_menu->isEnabled());
        QVERIFY(shownMessage().isEmpty());

        // A ledger report is never filtered by branch, and a PDF is what arrives.
        download(QStringLiteral("trial"), QStringLiteral("pdf"));
        QTRY_COMPARE(m_fakes->files.saves.size(), 2);
        QVERIFY(m_fakes->files.saves.back().bytes.startsWith("%PDF-"));
        QCOMPARE(lastReportQuery(),
                 QStringLiteral("/api/documents/report/?kind=trial&file=pdf&target=2&start=2000-01-01&end=2099-12-31"));
    }

    void buttonIsBusyUntilTheDownloadEnds()
    {
        QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/documents/report/"), QStringLiteral("delay"),
                                    Json{{"ms", 400}}));
        download(QStringLiteral("sales"), QStringLiteral("pdf"));
        QTRY_VERIFY(m_menu->busy());
        QCOMPARE(m_menu->text(), QStringLiteral("Preparing report…"));
        QVERIFY(!m_menu->isEnabled());
        QTRY_COMPARE(m_fakes->files.saves.size(), 1);
        QTRY_COMPARE(m_menu->text(), QStringLiteral("Download report"));
    }

    void dialogOffersTheTargetOnlyForRestocking()
    {
        m_menu->setFilters(std::nullopt, std::nullopt, QString());
        m_menu->click();
        QTRY_VERIFY(dialog() && dialog()->isVisible());
        ReportDownloadDialog *shown = dialog();
        QCOMPARE(shown->scopeNote()->text(), QStringLiteral("Today to today · selected branch filter"));
        QVERIFY(!shown->offersTarget());
        shown->kindBox()->setCurrentIndex(shown->kindBox()->findData(QStringLiteral("restocking")));
        QVERIFY(shown->targetBox()->isVisible());
        QCOMPARE(shown->scopeNote()->text(), QStringLiteral("Uses current stock balances, regardless of the selected dates."));
        shown->targetBox()->setCurrentIndex(shown->targetBox()->findData(QStringLiteral("3")));
        shown->kindBox()->setCurrentIndex(shown->kindBox()->findData(QStringLiteral("payments")));
        QVERIFY(!shown->targetBox()->isVisible());
        shown->downloadButton()->click();
        QTRY_COMPARE(m_fakes->files.saves.size(), 1);
        // Hidden, the target is still the one chosen; without dates the name ends in "current".
        QCOMPARE(lastReportQuery(), QStringLiteral("/api/documents/report/?kind=payments&file=pdf&target=3"));
        QCOMPARE(m_fakes->files.saves.front().suggestedName, QStringLiteral("TAVOLY_payments_current.pdf"));

        // A new opening starts from the defaults.
        m_menu->click();
        QTRY_VERIFY(dialog() && dialog()->isVisible());
        QCOMPARE(dialog()->choice().kind, QStringLiteral("sales"));
        QCOMPARE(dialog()->choice().target, QStringLiteral("2"));
        dialog()->cancelButton()->click();
    }

    void closingTheDialogOrTheSaveDoesNothing()
    {
        platform().clearRequests();
        m_menu->click();
        QTRY_VERIFY(dialog() && dialog()->isVisible());
        dialog()->tapOutside();
        QTRY_VERIFY(!dialog());
        QVERIFY(!m_menu->busy());
        QVERIFY(platform().requests(QStringLiteral("/api/documents/report/")).empty());

        m_fakes->files.chosenPath = std::nullopt;
        download(QStringLiteral("sales"), QStringLiteral("pdf"));
        QTRY_COMPARE(m_fakes->files.saves.size(), 1);
        QTRY_VERIFY(!m_menu->busy());
        QVERIFY(shownMessage().isEmpty());
    }

    void refusalsReadAsThePlatformsWords_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QByteArray>("faultText");
        QTest::addColumn<QString>("shown");
        QTest::newRow("field texts of a bad date")
            << "2025-02-30" << QByteArray() << "Start: Enter a valid date (YYYY-MM-DD).";
        QTest::newRow("a detail alone")
            << "2025-02-01" << QByteArray(R"({"fault": "status", "status": 403, "body": {"detail": "Reports are off."}})")
            << "Reports are off.";
        QTest::newRow("an error page")
            << "2025-02-01" << QByteArray(R"({"fault": "html502"})")
            << "The server could not load this page. Try again or contact TAVOLY support. Error 502.";
    }
    void refusalsReadAsThePlatformsWords()
    {
        QFETCH(QString, start);
        QFETCH(QByteArray, faultText);
        QFETCH(QString, shown);
        const Json fault = faultText.isEmpty() ? Json() : json::parse(faultText);
        if (!fault.is_null())
            QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/documents/report/"),
                                        json::textAt(fault, "fault"), fault));
        m_menu->setFilters(start, std::nullopt, QString());
        download(QStringLiteral("sales"), QStringLiteral("pdf"));
        QTRY_COMPARE(shownMessage(), shown);
        QVERIFY(m_fakes->files.saves.isEmpty());
        QTRY_VERIFY(m_menu->isEnabled());
    }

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
        QTRY_VERIFY(stockDialog() && stockDialog()->isVisible());
        QVERIFY(button->busy());
        QCOMPARE(button->text(), QStringLiteral("Preparing…"));
        // Two branches: all of them preselected; then the branches in the order received.
        QComboBox *choice = stockBranchChoice();
        QCOMPARE(choice->count(), 3);
        QCOMPARE(choice->currentText(), QStringLiteral("All accessible branches"));
        QCOMPARE(choice->itemText(1), QStringLiteral("Main Street"));
        choice->setCurrentIndex(2);
        const QString airport = choice->currentData().toString();
        stockDialogButton(QStringLiteral("Generate PDF"))->click();
        QTRY_COMPARE(m_fakes->printing.count(QStringLiteral("share")), 1);
        QCOMPARE(m_fakes->printing.jobs.front().name, QStringLiteral("TAVOLY_Current_Stock.pdf"));
        QVERIFY(m_fakes->printing.jobs.front().pdf.startsWith("%PDF-"));
        const Json log = platform().requests(QStringLiteral("/api/documents/stock/"));
        QCOMPARE(log.size(), std::size_t(1));
        QCOMPARE(json::textAt(log.front(), "path"), QStringLiteral("/api/documents/stock/?branch=") + airport);
        QTRY_VERIFY(!button->busy());

        // All accessible branches sends no branch at all.
        button->click();
        QTRY_VERIFY(stockDialog() && stockDialog()->isVisible());
        stockDialogButton(QStringLiteral("Generate PDF"))->click();
        QTRY_COMPARE(m_fakes->printing.count(QStringLiteral("share")), 2);
        QCOMPARE(json::textAt(platform().requests(QStringLiteral("/api/documents/stock/")).back(), "path"),
                 QStringLiteral("/api/documents/stock/"));

        // Cancelling asks nothing and frees the button.
        QTRY_VERIFY(!button->busy());
        button->click();
        QTRY_VERIFY(stockDialog() && stockDialog()->isVisible());
        stockDialogButton(QStringLiteral("Cancel"))->click();
        QTRY_VERIFY(!button->busy());
        QCOMPARE(platform().requests(QStringLiteral("/api/documents/stock/")).size(), std::size_t(2));
    }

    void onlyBranchIsPreselected()
    {
        const Json branches = m_fixture.session().branches();
        QVERIFY(!branches.empty());
        const Json one = Json::array({branches.front()});
        QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/branches/"), QStringLiteral("status"),
                                    Json{{"status", 200}, {"body", one}}));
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
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("emptyBody");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty document") << QString() << true << "Transfer document is empty.";
        QTest::newRow("unknown transfer") << "no-such-transfer" << false << "Not found.";
    }
    void transferNoteFailuresAreShown()
    {
        QFETCH(QString, id);
        QFETCH(bool, emptyBody);
        QFETCH(QString, shown);
        if (id.isEmpty())
            id = json::textAt(firstTransfer(), "id");
        if (emptyBody)
            QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/transfers/") + id + QStringLiteral("/document/"),
                                        QStringLiteral("status"), Json{{"status", 200}}));
        auto *button = new TransferDocumentButton(m_fixture.session().api(), id, describeFunction(), m_window.get());
        button->click();
        QTRY_COMPARE(shownMessage(), shown);
        QTRY_VERIFY(!button->busy());
        QCOMPARE(m_fakes->printing.count(QStringLiteral("share")), 0);
    }
};

QTEST_MAIN(DocumentDownloadsTest)
#include "tst_document_downloads.moc"
