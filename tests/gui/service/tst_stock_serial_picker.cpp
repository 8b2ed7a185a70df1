/*
 * Opens the serial picker over a bare page widget and checks it against a running platform, from
 * the requests it sends to the ids it answers. selectStockSerials is a coroutine: open() starts
 * it, keeps the task in m_running and waits for the first load, and finish() waits for the task
 * and takes its outcome. A test therefore has to close the dialog or destroy the page before
 * finish(), or the wait would have nothing to end it. initTestCase finds one product and branch
 * with four units, and init and cleanup give each test a new page, no faults and an empty request
 * log.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "base/util/describe.h"
#include "base/util/format_error.h"
#include "gui/service/stock_serial_picker.h"
#include "gui/service/stock_serial_picker_dialog.h"
#include "support/http_test_task.h"
#include "support/standin_platform.h"
#include "support/request_watch.h"

namespace {

using Answer = std::optional<QStringList>;
using Outcome = TaskOutcome<Answer>;

const QString UnitsPath = QStringLiteral("/api/industry/serials/units/");
// An unescaped "&" would split the search parameter in two and a "+" may be read as a space, so
// this serial shows whether the text is encoded.
const QString EncodingSample = QStringLiteral("R&D+7 SAMPLE 0001");

}  // namespace

// The serial picker against the stand-in platform's sample shop: what it loads and sends, how
// ticking, searching, cancelling and failed or late loads end.
class StockSerialPickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        const QString access = json::textAt(
            m_platform.signIn(QString::fromLatin1(StandinPlatform::adminUsername),
                              QString::fromLatin1(StandinPlatform::adminPassword)),
            "access");
        const QString business = m_platform.businessId(access, QString::fromLatin1(StandinPlatform::sampleShopName));
        QVERIFY(!business.isEmpty());
        m_api = std::make_shared<Api>(m_platform.baseUrl());
        m_api->authenticate(access);
        m_api->select(business);

        const auto all = outcomeOf(m_api->list(UnitsPath + QStringLiteral("?available=true")));
        QVERIFY2(all.succeeded(), qPrintable(describe(all.failure)));
        // The sample serial decides which product and branch the tests use. The second loop then
        // gathers the units that share both, in the platform's order, as the list that the picker
        // is expected to show.
        for (const Json &unit : *all.value) {
            if (json::textAt(unit, "serial") == EncodingSample) {
                m_product = json::textAt(unit, "product");
                m_branch = json::textAt(unit, "branch");
                m_branchName = json::textAt(unit, "branch_name");
            }
        }
        QVERIFY(!m_product.isEmpty());
        for (const Json &unit : *all.value) {
            if (json::textAt(unit, "product") == m_product && json::textAt(unit, "branch") == m_branch)
                m_units.push_back(unit);
        }
        // The tests take units by index and expect two pages at a page size of 3, so a different
        // number of units stops the run here.
        QCOMPARE(int(m_units.size()), 4);
    }
    void init()
    {
        m_page = std::make_unique<QWidget>();
        m_page->resize(900, 700);
        applyTheme(m_page.get(), currentWorkspaceTheme());
        m_page->show();
        QVERIFY(m_platform.clearFaults());
        // Emptied after the setup, so the request counts in the tests begin at zero.
        QVERIFY(m_platform.clearRequests());
    }
    void cleanup()
    {
        // A check that fails returns from the test early and can leave a running task and an open
        // dialog. The task is dropped first, then the page it was given, together with the dialog.
        m_running.reset();
        m_page.reset();
        // Undoes the page size of 3 that the paging test sets; with 100, the four units fit on one
        // page.
        m_platform.changeListSettings(Json{{"page_size", 100}});
    }

    // The rows are the two values just outside the range. The upper edge itself, 1000, is covered
    // by thousandOpensTheDialog.
    void quantityOutsideOneToThousandShowsNoDialog_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::newRow("zero") << 0;
        QTest::newRow("thousand and one") << 1001;
    }
    void quantityOutsideOneToThousandShowsNoDialog()
    {
        QFETCH(int, quantity);
        const Outcome refused = outcomeOf(selectStockSerials(m_page.get(), m_api, m_branch, m_product, quantity,
                                                             QStringLiteral("Serials · Phone")));
        QVERIFY(!refused.succeeded());
        // The failure is held as an exception pointer, and throwing it again is the way to learn
        // its type and read the text.
        try {
            std::rethrow_exception(refused.failure);
        } catch (const FormatError &error) {
            QCOMPARE(error.text(), QStringLiteral("Choose a whole quantity from 1 to 1000 for serial-tracked goods."));
        } catch (...) {
            QFAIL("not a format error");
        }
        // The refusal must come before the picker does anything: no dialog under the page, no
        // modal window and no request for units.
        QVERIFY(!m_page->findChild<StockSerialPickerDialog *>());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(m_platform.requests(UnitsPath).size(), std::size_t(0));
    }

    // The till's tests answer through the seam; the quantity rule must still come first.
    void seamAnswersInPlaceOfTheDialogAfterTheQuantityCheck()
    {
        int asked = 0;
        stock_serial_picker_seam::setHandler(
            [&asked](const QString &, const QString &, int quantity) -> QCoro::Task<Answer> {
                asked = quantity;
                co_return QStringList{QStringLiteral("u1")};
            });
        // Quantity 0 has to be refused even with a handler in place that would have answered it.
        const Outcome refused = outcomeOf(selectStockSerials(m_page.get(), m_api, m_branch, m_product, 0, QString()));
        const Outcome answered = outcomeOf(selectStockSerials(m_page.get(), m_api, m_branch, m_product, 3, QString()));
        // Removed ahead of the checks, because a failing check leaves the slot at once and the
        // handler refers to the local variable asked.
        stock_serial_picker_seam::setHandler({});
        QVERIFY(!refused.succeeded());
        QCOMPARE(asked, 3);
        QCOMPARE(answered.value->value_or(QStringList()), QStringList{QStringLiteral("u1")});
        QVERIFY(!m_page->findChild<StockSerialPickerDialog *>());
    }

    void thousandOpensTheDialog()
    {
        StockSerialPickerDialog *dialog = open(1000);
        QVERIFY(dialog);
        QVERIFY(dialog->summaryLabel()->text().startsWith(QLatin1String("Select exactly 1000 serial numbers.")));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // A cancelled pick is a success without a value, not a failure, so callers can tell it
        // apart from an error.
        QCOMPARE(finish().value->has_value(), false);
    }

    void listsTheAvailableUnitsOfAllPages()
    {
        // Four units at three per page make pages of 3 and 1, so a picker that stopped after the
        // first page would show one serial too few.
        QVERIFY(m_platform.changeListSettings(Json{{"page_size", 3}}));
        StockSerialPickerDialog *dialog = open(2, QStringLiteral("Serials · Smartphone"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Serials · Smartphone"));
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->summaryLabel()->text(),
                 QStringLiteral("Select exactly 2 serial numbers. Selected: 0. Only available units are listed; "
                                "returned units need inspection before resale."));
        // The order counts too: the rows have to follow the platform's list.
        QCOMPARE(serialsShown(dialog), serialsOf(m_units));
        for (QCheckBox *box : dialog->unitBoxes()) {
            QCOMPARE(box->accessibleDescription(), m_branchName);
            QVERIFY(!box->isChecked());
            // One label beside the box, holding the branch name; a second line of text in the row
            // would fail the count.
            const QList<QLabel *> lines = box->parentWidget()->findChildren<QLabel *>();
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines.first()->text(), m_branchName);
            QVERIFY(lines.first()->isVisible());
        }
        QVERIFY(!dialog->errorLabel()->isVisible());
        QVERIFY(!dialog->progressBar()->isVisible());
        QVERIFY(!dialog->useButton()->isEnabled());

        const Json requests = m_platform.requests(UnitsPath);
        QCOMPARE(int(requests.size()), 2);  // two pages
        const QString first = json::textAt(requests[0], "path");
        // The search parameter is sent even when the field is empty. The path is compared as a
        // whole, so the order of the parameters is fixed as well.
        QCOMPARE(first, UnitsPath + QStringLiteral("?available=true&product=") + m_product
                            + QStringLiteral("&branch=") + m_branch + QStringLiteral("&search="));

        // Ticked so that the picture shows a chosen row; the dialog is cancelled right after.
        dialog->unitBoxes().at(1)->setChecked(true);
        snapshot(dialog, QStringLiteral("stock_serial_picker.png"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        finish();
    }

    void searchTextTravelsEncoded()
    {
        StockSerialPickerDialog *dialog = open(1);
        QVERIFY(dialog);
        QVERIFY(m_platform.clearRequests());
        // The spaces around the text must be trimmed before sending, while the one inside stays.
        // The lower case still finds the sample serial.
        dialog->searchField()->setText(QStringLiteral("  r&d+7 sample "));
        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->choice().loading());
        QCOMPARE(serialsShown(dialog), QStringList{EncodingSample});

        const Json requests = m_platform.requests(UnitsPath);
        QCOMPARE(int(requests.size()), 1);
        const QString sent = json::textAt(requests[0], "path");
        const QUrlQuery query(sent.mid(sent.indexOf(QLatin1Char('?')) + 1));
        // The four are available, product, branch and search. Had the "&" in the text gone out
        // unescaped, it would have started a fifth.
        QCOMPARE(query.queryItems().size(), 4);
        QCOMPARE(query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded), QStringLiteral("r&d+7 sample"));
        QCOMPARE(query.queryItemValue(QStringLiteral("branch"), QUrl::FullyDecoded), m_branch);

        // Enter in the field searches too, and never presses a button of the dialog.
        dialog->searchField()->setText(QStringLiteral("no such serial"));
        QTest::keyClick(dialog->searchField(), Qt::Key_Return);
        QTRY_VERIFY(!dialog->choice().loading());
        QVERIFY(dialog->isVisible());
        // A search without a match empties the list; the rows of the search before it must not
        // remain.
        QVERIFY(dialog->unitBoxes().isEmpty());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        finish();
    }

    // Moves the choice past the quantity and back. For a quantity of 2 the use button is off at
    // one tick, on at two, off at three and on again when one is taken away.
    void exactlyTheQuantityTickedAnswersSortedIds()
    {
        StockSerialPickerDialog *dialog = open(2);
        QVERIFY(dialog);
        const QList<QCheckBox *> boxes = dialog->unitBoxes();
        QCOMPARE(boxes.size(), 4);
        // Ticked in descending id order, answered ascending.
        QList<QCheckBox *> byId = boxes;
        std::sort(byId.begin(), byId.end(), [this](QCheckBox *a, QCheckBox *b) { return idOf(a) > idOf(b); });

        byId[0]->click();
        QVERIFY(!dialog->useButton()->isEnabled());
        byId[1]->click();
        QVERIFY(dialog->useButton()->isEnabled());
        byId[2]->click();  // one more than asked
        QVERIFY(dialog->summaryLabel()->text().contains(QLatin1String("Selected: 3.")));
        QVERIFY(!dialog->useButton()->isEnabled());
        // Unticking the middle one leaves the highest and the lowest of the three ids chosen.
        byId[1]->click();
        QVERIFY(dialog->summaryLabel()->text().contains(QLatin1String("Selected: 2.")));
        QVERIFY(dialog->useButton()->isEnabled());

        QTest::mouseClick(dialog->useButton(), Qt::LeftButton);
        const Outcome used = finish();
        QVERIFY(used.value->has_value());
        // byId runs from high to low, so byId[2] has the smaller id and comes first in the answer.
        QCOMPARE(**used.value, (QStringList{idOf(byId[2]), idOf(byId[0])}));
    }

    // Shows that the choice belongs to the dialog and not to the visible rows: one unit is ticked
    // under each of two searches, and a third search hides both before they are used.
    void unitsTickedUnderEarlierSearchesStayChosen()
    {
        StockSerialPickerDialog *dialog = open(2);
        QVERIFY(dialog);
        const QString other = serialsOf(m_units).at(1);
        QString expectedOther;
        for (const Json &unit : m_units) {
            if (json::textAt(unit, "serial") == other)
                expectedOther = json::textAt(unit, "id");
        }
        searchFor(dialog, EncodingSample);
        dialog->unitBoxes().first()->click();
        searchFor(dialog, other);
        QCOMPARE(serialsShown(dialog), QStringList{other});
        // The new row starts unticked, so the tick made under the first search has not passed to
        // whichever row now stands first.
        QVERIFY(!dialog->unitBoxes().first()->isChecked());
        dialog->unitBoxes().first()->click();
        QVERIFY(dialog->summaryLabel()->text().contains(QLatin1String("Selected: 2.")));
        searchFor(dialog, QStringLiteral("nothing matches this"));
        QVERIFY(dialog->unitBoxes().isEmpty());
        // No row is shown, yet two units are still chosen, which is the quantity asked for.
        QVERIFY(dialog->useButton()->isEnabled());

        QTest::mouseClick(dialog->useButton(), Qt::LeftButton);
        const Outcome used = finish();
        QStringList expected{json::textAt(m_units[0], "id"), expectedOther};
        // The expected list took the first unit to be the sample serial; this confirms it.
        QCOMPARE(json::textAt(m_units[0], "serial"), EncodingSample);
        // Sorted because the picker answers its ids in ascending order, whatever order they were
        // ticked in.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(used.value->value_or(QStringList()), expected);
    }

    void closingWithoutUsingAnswersNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("window closed") << "close";
    }
    void closingWithoutUsingAnswersNothing()
    {
        QFETCH(QString, how);
        StockSerialPickerDialog *dialog = open(1);
        QVERIFY(dialog);
        // The choice is complete before the dialog is closed, so an empty answer comes from the
        // way it was closed and not from a lack of ticks.
        dialog->unitBoxes().first()->click();
        QVERIFY(dialog->useButton()->isEnabled());
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
        const Outcome closed = finish();
        QVERIFY(closed.succeeded());
        QVERIFY(!closed.value->has_value());
        // The answer can arrive before the dialog object is deleted, so its removal is polled.
        QTRY_VERIFY(!m_page->findChild<StockSerialPickerDialog *>());
    }

    void failedLoadShowsRedTextAndKeepsTheList()
    {
        StockSerialPickerDialog *dialog = open(1);
        QVERIFY(dialog);
        // Noted before the failing search, to prove at the end that the tick outlived both the
        // failure and the reload.
        const QString chosen = idOf(dialog->unitBoxes().at(2));
        dialog->unitBoxes().at(2)->click();
        // One 503 with a readable detail. The count of 1 lets the next search through, which the
        // second half of the test needs.
        QVERIFY(m_platform.setFault(QStringLiteral("GET"), UnitsPath, QStringLiteral("status"),
                                    Json{{"status", 503}, {"body", {{"detail", "Serial register is offline."}}},
                                         {"count", 1}}));
        dialog->searchField()->setText(QStringLiteral("35"));
        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->choice().loading());

        QVERIFY(dialog->errorLabel()->isVisible());
        QVERIFY2(dialog->errorLabel()->text().contains(QLatin1String("Serial register is offline.")),
                 qPrintable(dialog->errorLabel()->text()));
        // The expected colour is read from the page's theme, so the check holds for whichever
        // theme is current.
        const QColor red = themeOf(m_page.get()).scheme.error;
        QCOMPARE(dialog->errorLabel()->palette().color(QPalette::WindowText), red);
        // The failed search leaves the earlier rows, their ticks and the use button as they were.
        QCOMPARE(serialsShown(dialog), serialsOf(m_units));
        QVERIFY(dialog->unitBoxes().at(2)->isChecked());
        QVERIFY(dialog->useButton()->isEnabled());
        snapshot(dialog, QStringLiteral("stock_serial_picker_error.png"));

        dialog->searchField()->clear();
        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->choice().loading());
        // A load that succeeds takes the old error away.
        QVERIFY(!dialog->errorLabel()->isVisible());
        QTest::mouseClick(dialog->useButton(), Qt::LeftButton);
        QCOMPARE(finish().value->value_or(QStringList()), QStringList{chosen});
    }

    void runningLoadHoldsUseRowsAndSearch()
    {
        StockSerialPickerDialog *dialog = open(1);
        QVERIFY(dialog);
        dialog->unitBoxes().first()->click();
        QVERIFY(dialog->useButton()->isEnabled());
        // Holding the reply for 700 ms keeps the load running while the locked controls are
        // checked.
        QVERIFY(m_platform.setFault(QStringLiteral("GET"), UnitsPath, QStringLiteral("delay"),
                                    Json{{"ms", 700}, {"count", 1}}));
        QVERIFY(m_platform.clearRequests());
        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
        // Checked without a wait: loading starts within the click, and the other controls have to
        // be locked by then.
        QVERIFY(dialog->choice().loading());
        QVERIFY(dialog->progressBar()->isVisible());
        QVERIFY(!dialog->useButton()->isEnabled());
        QVERIFY(!dialog->searchButton()->isEnabled());
        QVERIFY(!dialog->unitBoxes().first()->isEnabled());
        QTest::keyClick(dialog->searchField(), Qt::Key_Return);  // no second load
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->choice().loading(), 5000);
        // One request in the log covers the click and the ignored Return key together.
        QCOMPARE(int(m_platform.requests(UnitsPath).size()), 1);
        QVERIFY(dialog->useButton()->isEnabled());
        QVERIFY(dialog->unitBoxes().first()->isEnabled());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        finish();
    }

    // The user has moved on: the answer comes at once and the late reply changes nothing.
    void lateLoadAfterTheDialogWentAwayIsDropped_data()
    {
        QTest::addColumn<bool>("pageDestroyed");
        QTest::newRow("dialog cancelled") << false;
        QTest::newRow("page destroyed") << true;
    }
    void lateLoadAfterTheDialogWentAwayIsDropped()
    {
        QFETCH(bool, pageDestroyed);
        // The delay is also the yardstick: the answer has to arrive before these 1500 ms are over.
        QVERIFY(m_platform.setFault(QStringLiteral("GET"), UnitsPath, QStringLiteral("delay"),
                                    Json{{"ms", 1500}, {"count", 1}}));
        // Set up before the picker starts, so it sees the load from its beginning and can tell
        // when the delayed request has ended.
        const RequestWatch loads(m_api->client(), "GET", UnitsPath);
        // Started here and not through open(), which would wait for the first load to finish; this
        // test has to act while that load is running.
        m_running = std::make_unique<QCoro::Task<Outcome>>(captureOutcome(
            selectStockSerials(m_page.get(), m_api, m_branch, m_product, 1, QStringLiteral("Serials"))));
        // QPointer turns null when the dialog is deleted, so it can be asked about afterwards,
        // even when the page has taken the dialog with it.
        QPointer<StockSerialPickerDialog> dialog;
        QTRY_VERIFY((dialog = m_page->findChild<StockSerialPickerDialog *>()));
        // Leaving earlier could mean that no request had gone out, and there would be no late
        // reply to drop.
        QTRY_COMPARE(m_platform.requests(UnitsPath).size(), std::size_t(1));
        QVERIFY(dialog->choice().loading());

        QElapsedTimer clock;
        clock.start();
        // Destroying the page deletes the dialog as its child, without a button pressed or the
        // dialog closed by the user.
        if (pageDestroyed)
            m_page.reset();
        else
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        const Outcome gone = finish();
        // Less than the delay, so the answer did not wait for the reply.
        QVERIFY(clock.elapsed() < 1500);
        QVERIFY(gone.succeeded());
        QVERIFY(!gone.value->has_value());
        QTRY_COMPARE_WITH_TIMEOUT(loads.ended(), 1, 5000);  // the delayed reply arrives and finds no dialog
        QTRY_VERIFY(!dialog);
    }

    void controlsAreNamedAsTheirLabels()
    {
        StockSerialPickerDialog *dialog = open(1);
        QVERIFY(dialog);
        QCOMPARE(dialog->searchField()->accessibleName(), QStringLiteral("Find manufacturer serial / IMEI"));
        QLabel *fieldLabel = nullptr;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            // The buddy link is how a label is tied to its field in Qt, so the field's caption is
            // found through it and not by its text.
            if (label->buddy() == dialog->searchField())
                fieldLabel = label;
        }
        QVERIFY(fieldLabel);
        QCOMPARE(fieldLabel->text(), dialog->searchField()->accessibleName());
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (!button->text().isEmpty())  // as shown, "&&" being one "&"
                QCOMPARE(button->accessibleName(), QString(button->text()).replace(QLatin1String("&&"), QLatin1String("&")));
        }
        QCOMPARE(dialog->searchButton()->text(), QStringLiteral("Search / refresh"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog->useButton()->text(), QStringLiteral("Use selected serials"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        finish();
    }

private:
    // Opens the picker over the page and waits for its first load.
    StockSerialPickerDialog *open(int quantity, const QString &title = QStringLiteral("Serials"))
    {
        // captureOutcome turns an exception into a failed Outcome, so finish() can return it
        // instead of throwing in the middle of a test.
        m_running = std::make_unique<QCoro::Task<Outcome>>(
            captureOutcome(selectStockSerials(m_page.get(), m_api, m_branch, m_product, quantity, title)));
        StockSerialPickerDialog *dialog = nullptr;
        // Null comes back if the dialog does not appear within two seconds or its load runs past
        // five. Callers check the pointer with QVERIFY, and cleanup drops the task left in
        // m_running.
        if (!QTest::qWaitFor([&] { return (dialog = m_page->findChild<StockSerialPickerDialog *>()) != nullptr; }, 2000))
            return nullptr;
        if (!QTest::qWaitFor([&] { return !dialog->choice().loading(); }, 5000))
            return nullptr;
        // Rows added to a shown dialog show through a queued call.
        QCoreApplication::processEvents();
        return dialog;
    }

    // Renders the dialog for a look when TAVOLY_SNAPSHOT_DIR names a folder.
    static void snapshot(QWidget *dialog, const QString &name)
    {
        // An unset variable reads as an empty text, so an ordinary run writes no picture.
        const QString folder = qEnvironmentVariable("TAVOLY_SNAPSHOT_DIR");
        if (!folder.isEmpty())
            dialog->grab().save(QDir(folder).filePath(name));
    }

    // Runs the event loop until the task ends, then empties m_running. The task is moved out, so
    // one open() allows one finish().
    Outcome finish()
    {
        Outcome outcome = QCoro::waitFor(std::move(*m_running));
        m_running.reset();
        return outcome;
    }

    void searchFor(StockSerialPickerDialog *dialog, const QString &text)
    {
        dialog->searchField()->setText(text);
        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
        // The load starts within the click, so this cannot pass on the idle state from before the
        // search.
        QTRY_VERIFY(!dialog->choice().loading());
    }

    // Goes from a row to its unit through the serial, which the box carries as its accessible
    // name. A serial outside m_units gives an empty text.
    QString idOf(QCheckBox *box) const
    {
        for (const Json &unit : m_units) {
            if (json::textAt(unit, "serial") == box->accessibleName())
                return json::textAt(unit, "id");
        }
        return QString();
    }

    // Reads the rows from top to bottom as the dialog lists them, so comparisons with serialsOf
    // also cover the order.
    static QStringList serialsShown(StockSerialPickerDialog *dialog)
    {
        QStringList serials;
        for (QCheckBox *box : dialog->unitBoxes())
            serials.append(box->accessibleName());
        return serials;
    }

    static QStringList serialsOf(const Json &units)
    {
        QStringList serials;
        for (const Json &unit : units)
            serials.append(json::textAt(unit, "serial"));
        return serials;
    }

    // Declared first and so destroyed last, after the Api, the page and the task that work with
    // it.
    StandinPlatform m_platform;
    std::shared_ptr<Api> m_api;
    QString m_product;
    QString m_branch;
    QString m_branchName;
    // Starts as an empty array, so push_back, size and the indexing in the tests have a list to
    // work on from the beginning.
    Json m_units = Json::array();
    std::unique_ptr<QWidget> m_page;
    // Holds the picker call in progress and is empty between tests. Declared after m_page, so it
    // is also destroyed before it.
    std::unique_ptr<QCoro::Task<Outcome>> m_running;
};

QTEST_MAIN(StockSerialPickerTest)
#include "tst_stock_serial_picker.moc"
