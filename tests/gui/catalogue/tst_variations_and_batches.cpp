#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include "base/catalogue/batch_stock_model.h"
#include "base/net/api.h"
#include "base/session/session.h"
#include "gui/catalogue/batch_desk_services.h"
#include "gui/catalogue/batch_stock_dialog.h"
#include "gui/catalogue/catalogue_studio_services.h"
#include "gui/kit/question_dialog.h"
#include "gui/records/records_page.h"
#include "gui/records/sheet_dialog.h"
#include "support/gui/records_dialogs.h"
#include "support/gui/records_world.h"

using namespace records_dialogs;

// The variations dialog as the records browser opens it, and the batch stock dialog with its
// initial set-up as the catalogue studio opens it, on the stand-in's sample shop.
class VariationsAndBatchesTest : public QObject {
    Q_OBJECT
private:
    // Declared once for the class: the platform, the session and the sample shop last for the
    // whole run.
    RecordsWorld m_world;

    StandinPlatform &platform() { return m_world.platform(); }
    Session &session() { return m_world.session(); }

    // Fetches the list afresh on each call, so it sees changes made by earlier tests. The first
    // match is returned, or a null Json if there is none, which callers catch with is_object.
    Json product(const std::function<bool(const Json &)> &wanted)
    {
        const Json products = m_world.list(QStringLiteral("products"));
        for (const Json &record : products) {
            if (wanted(record))
                return record;
        }
        return Json();
    }

    // Opens the batch stock dialog of the item over a window of its own.
    SheetDialog *openBatches(QWidget &window, const Json &item)
    {
        // The window is the dialog's parent, so the caller has to keep it alive for as long as it
        // uses the returned dialog.
        window.resize(900, 700);
        window.show();
        catalogueStudioServices().showBatchStock(&window, session().api(), item, describeFunction());
        SheetDialog *dialog = nullptr;
        // Failure is reported as a null pointer that the caller checks, because QVERIFY returns
        // without a value and cannot be used in a function that returns one.
        if (!QTest::qWaitFor([&] { return (dialog = shown<SheetDialog>(&window, QStringLiteral("batch-stock-dialog"))); }, 10000))
            return nullptr;
        // The progress bar is hidden once the batches are loaded; before that the cards and
        // buttons may not be there yet.
        if (!QTest::qWaitFor([&] { return !dialog->findChild<QProgressBar *>()->isVisible(); }, 10000))
            return nullptr;
        return dialog;
    }

    // Hidden buttons still exist as children and are found by name, so only the visible ones are
    // counted.
    static int visibleCount(QWidget *dialog, const QString &name)
    {
        int count = 0;
        for (QToolButton *button : dialog->findChildren<QToolButton *>(name))
            count += button->isVisible() ? 1 : 0;
        return count;
    }

    // Takes only labels that sit directly on a batch card; headings, messages and labels nested
    // deeper in a card are left out.
    static QStringList cardTexts(QWidget *dialog)
    {
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->isVisible() && label->parentWidget()->objectName().startsWith(QLatin1String("batch-card-")))
                texts.append(label->text());
        }
        return texts;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_world.start(), qPrintable(m_world.failure()));
        connectVariationAndBatchServices();
        // Stays in force for all tests, as cleanup does not reset it. Without an answerer a
        // question would wait for a user.
        question_dialog_seam::setAnswerer([](const QuestionSpec &) { return true; });
    }

    // The variations test leaves its delay fault in place, and a test that fails early may leave
    // another, so they are removed here.
    void cleanup() { platform().clearFaults(); }

    void productsOpenTheVariationsDialogAndReloadAfterSaving()
    {
        auto page = m_world.openPage(QStringLiteral("products"));
        QPushButton *open = page->actionButton(QStringLiteral("Add sizes and colours"));
        QVERIFY(open);
        open->click();
        SheetDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shown<SheetDialog>(page.get(), QStringLiteral("variant-dialog"))), 10000);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add product sizes and colours"));
        // Two branches: none chosen. One row: nothing to remove.
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("variant-branch"))->currentIndex(), -1);
        QVERIFY(!shown<QToolButton>(dialog, QStringLiteral("variant-remove")));

        // The product code and the branch are left out on purpose, to bring up the two refusals
        // one after the other.
        type(field(dialog, QStringLiteral("Product name (for example Classic jeans)")), QStringLiteral("Denim jacket"));
        type(field(dialog, QStringLiteral("Shared style code (for example JEANS-01)")), QStringLiteral("JACKET-01"));
        type(field(dialog, QStringLiteral("Selling price per unit")), QStringLiteral("4500"));
        type(field(dialog, QStringLiteral("Lowest allowed price")), QStringLiteral("4000"));
        type(field(dialog, QStringLiteral("Size (for example 32 or XL)")), QStringLiteral("M"));
        type(field(dialog, QStringLiteral("Opening quantity already owned (0 for none)")), QStringLiteral("2"));
        button(dialog, QStringLiteral("Create variations"))->click();
        QLabel *error = dialog->findChild<QLabel *>(QStringLiteral("variant-error"));
        // Both the code and the branch are missing now, and the message is about the row, so rows
        // are checked before the branch.
        QCOMPARE(error->text(), QStringLiteral("Every row needs a product code and a size or colour."));
        type(field(dialog, QStringLiteral("Unique product code (for example JEANS-BLK-32)")), QStringLiteral("JACKET-M"));
        button(dialog, QStringLiteral("Add another size or colour"))->click();
        // With two rows either may be removed, so both buttons show; with one row there was none.
        QTRY_COMPARE(visibleCount(dialog, QStringLiteral("variant-remove")), 2);
        // The first row's text stays with it when the second is made.
        QCOMPARE(dialog->findChild<QFrame *>(QStringLiteral("variant-row-1"))
                     ->findChild<QLineEdit *>(QStringLiteral("input-Size (for example 32 or XL)"))
                     ->text(),
                 QStringLiteral("M"));
        // From here two fields share each row label, so the search starts from the second row's
        // frame and not from the dialog.
        auto *second = dialog->findChild<QFrame *>(QStringLiteral("variant-row-2"));
        type(second->findChild<QLineEdit *>(QStringLiteral("input-Size (for example 32 or XL)")), QStringLiteral("L"));
        type(second->findChild<QLineEdit *>(QStringLiteral("input-Unique product code (for example JEANS-BLK-32)")),
             QStringLiteral("JACKET-L"));
        button(dialog, QStringLiteral("Create variations"))->click();
        // Both rows now have a code and a size, so the check moves on to the branch, which is
        // needed because the first row opens with a quantity of 2.
        QCOMPARE(error->text(), QStringLiteral("Choose a branch for opening stock."));
        QVERIFY(RecordsWorld::choose(dialog, QStringLiteral("variant-branch"), QStringLiteral("Main Street")));

        // While the request runs nothing closes the dialog, Escape included.
        QVERIFY(platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/products/variants/"), QStringLiteral("delay"),
                                    Json{{"ms", 600}}));
        button(dialog, QStringLiteral("Create variations"))->click();
        // Checked without a wait: the click itself must change the label and lock Cancel, or a
        // second click could send the products twice.
        QVERIFY(button(dialog, QStringLiteral("Saving…")));
        QVERIFY(!button(dialog, QStringLiteral("Cancel"))->isEnabled());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        // Once the answer arrives the dialog closes by itself; no button is pressed here.
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("variant-dialog")), 10000);
        // The browser loads its list again and the new products are in it.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Runs again on each pass of the wait, so it sees the rows of the reloaded list.
                // It looks for the second row's code, JACKET-L, which shows that more than the
                // first row was saved.
                const RecordSelection &rows = page->browser().visibleRows();
                for (qsizetype i = 0; i < rows.size(); ++i) {
                    if (json::textAt(rows.at(i).json(), "sku") == QLatin1String("JACKET-L"))
                        return true;
                }
                return false;
            }(),
            15000);
    }

    // The dialog starts with one row, so 49 clicks (i from 1 to 49) make 50, and the button that
    // adds rows must then be disabled.
    void variationsStopAtFiftyRows()
    {
        auto page = m_world.openPage(QStringLiteral("products"));
        page->actionButton(QStringLiteral("Add sizes and colours"))->click();
        SheetDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shown<SheetDialog>(page.get(), QStringLiteral("variant-dialog"))), 10000);
        QPushButton *add = button(dialog, QStringLiteral("Add another size or colour"));
        for (int i = 1; i < 50; ++i)
            add->click();
        QTRY_COMPARE(visibleCount(dialog, QStringLiteral("variant-remove")), 50);
        QVERIFY(!add->isEnabled());
        // Nothing is saved, so this test leaves no products behind.
        button(dialog, QStringLiteral("Cancel"))->click();
        QTRY_VERIFY(!shown<SheetDialog>(page.get(), QStringLiteral("variant-dialog")));
    }

    void heldLossLocksTheDialogUntilSent()
    {
        // Needs a milk product that is tracked and already has batches. The batch request comes
        // last in the condition, so it is sent only for products that pass the tests on the
        // record.
        const Json milk = product([this](const Json &p) {
            return json::at(p, "batch_tracking") == Json(true) && json::textAt(p, "name").contains(QLatin1String("Milk"))
                   && !m_world.call("GET", batch_stock::itemBatchesPath(json::textAt(p, "id"))).json.value("results", Json::array()).empty();
        });
        QVERIFY(milk.is_object());
        // Declared before the dialog pointer and kept on the stack, so it lives until the end of
        // the test.
        QWidget window;
        SheetDialog *dialog = openBatches(window, milk);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), json::textAt(milk, "name") + QStringLiteral(" · batches"));
        // Tracked: no set-up. The held batch offers its release, the others the hold.
        QVERIFY(!shown<QPushButton>(dialog, QStringLiteral("batch-set-up")));
        // Cards added to a shown dialog appear with the next pass of the event loop.
        QTRY_COMPARE(cardTexts(dialog).filter(QStringLiteral(" · QUARANTINED")).size(), 1);
        // The tooltip tells the two states of the same button apart: batch 3 is the held one in
        // the sample data and batch 1 is not.
        QCOMPARE(dialog->findChild<QToolButton *>(QStringLiteral("batch-hold-3"))->toolTip(), QStringLiteral("Release after inspection"));
        QCOMPARE(dialog->findChild<QToolButton *>(QStringLiteral("batch-hold-1"))->toolTip(), QStringLiteral("Quarantine batch"));

        // A batch's id is part of the path, so the fault matches by prefix. A 502 leaves it open
        // whether the loss was recorded, which is the case that makes the dialog hold on to it.
        QVERIFY(platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/industry/batches/"), QStringLiteral("status"),
                                    Json{{"match", "prefix"}, {"status", 502}, {"body", {{"detail", "Bad gateway"}}}}));
        QVERIFY(RecordsWorld::choose(dialog, QStringLiteral("loss-batch"), QStringLiteral("Main Street")));
        type(dialog->findChild<QLineEdit *>(QStringLiteral("loss-quantity")), QStringLiteral("0.5"));
        type(dialog->findChild<QLineEdit *>(QStringLiteral("loss-reason")), QStringLiteral("Leaking"));
        button(dialog, QStringLiteral("Record loss"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(button(dialog, QStringLiteral("Retry same loss")), 10000);
        // While the loss is held, its batch and quantity cannot be edited and other stock actions
        // are locked, so the retry sends the same loss. Closing and refreshing stay possible.
        QVERIFY(!dialog->findChild<QComboBox *>(QStringLiteral("loss-batch"))->isEnabled());
        QVERIFY(!dialog->findChild<QLineEdit *>(QStringLiteral("loss-quantity"))->isEnabled());
        QVERIFY(!dialog->findChild<QToolButton *>(QStringLiteral("batch-hold-1"))->isEnabled());
        QVERIFY(!button(dialog, QStringLiteral("Reconcile allocation"))->isEnabled());
        QVERIFY(button(dialog, QStringLiteral("Close"))->isEnabled());
        QVERIFY(dialog->findChild<QToolButton *>(QStringLiteral("batch-refresh"))->isEnabled());
        // The fault has to go before the retry, or that would get a 502 as well.
        platform().clearFaults();
        button(dialog, QStringLiteral("Retry same loss"))->click();
        // The first label returns when the loss is accepted. The fields are then unlocked and the
        // quantity is emptied, so another click cannot repeat the loss by accident.
        QTRY_VERIFY_WITH_TIMEOUT(button(dialog, QStringLiteral("Record loss")), 10000);
        QTRY_VERIFY(dialog->findChild<QComboBox *>(QStringLiteral("loss-batch"))->isEnabled());
        QVERIFY(dialog->findChild<QLineEdit *>(QStringLiteral("loss-quantity"))->text().isEmpty());
        button(dialog, QStringLiteral("Close"))->click();
        QTRY_VERIFY(!shown<SheetDialog>(&window, QStringLiteral("batch-stock-dialog")));
    }

    void setUpFromTheBatchDialogSwitchesTrackingOn()
    {
        // Set-up is for goods that have no batch or serial tracking yet and are not archived. The
        // name narrows the choice to the sample rice, whose stock is shared out below.
        const Json item = product([](const Json &p) {
            return json::textAt(p, "item_kind") == QLatin1String("goods") && json::at(p, "batch_tracking") != Json(true)
                   && json::at(p, "serial_tracking") != Json(true) && json::at(p, "archived") != Json(true)
                   && json::textAt(p, "name").contains(QLatin1String("Rice"));
        });
        QVERIFY(item.is_object());
        QWidget window;
        SheetDialog *dialog = openBatches(window, item);
        QVERIFY(dialog);
        QPushButton *setUp = shown<QPushButton>(dialog, QStringLiteral("batch-set-up"));
        QVERIFY(setUp);
        QVERIFY(shown<QLabel>(dialog, QStringLiteral("batch-empty")));
        setUp->click();
        // This dialog opens over the batch dialog, so it is looked up from there and not from the
        // window.
        SheetDialog *initial = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((initial = shown<SheetDialog>(dialog, QStringLiteral("initial-batch-dialog"))), 10000);
        // The button becomes enabled when the branch balances have arrived; the rows read next are
        // not complete before that.
        QTRY_VERIFY_WITH_TIMEOUT(button(initial, QStringLiteral("Review and enable tracking"))->isEnabled(), 10000);
        // Each branch with stock starts with one row; fill each with its whole balance.
        const QList<QLineEdit *> numbers = initial->findChildren<QLineEdit *>(QStringLiteral("batch-number"));
        QVERIFY(!numbers.isEmpty());
        for (QLineEdit *number : numbers) {
            // The number field sits in a row and the row in its branch's section. The last
            // character of the row's object name keeps the batch numbers apart: a name ending in 2
            // gives RICE-2.
            type(number, QStringLiteral("RICE-") + number->parentWidget()->objectName().right(1));
            auto *section = number->parentWidget()->parentWidget();
            const QString heading = section->findChild<QLabel *>()->text();
            // Cuts the balance out of the heading: from "Current stock: 40 kg" the first step
            // keeps "40 kg" and the second "40". The whole balance goes into the single row, so
            // nothing is left unallocated.
            const QString balance = heading.section(QStringLiteral("Current stock: "), 1).section(QLatin1Char(' '), 0, 0);
            type(number->parentWidget()->findChild<QLineEdit *>(QStringLiteral("batch-quantity")), balance);
        }
        // Any question asked on the way is answered yes by the answerer from initTestCase.
        button(initial, QStringLiteral("Review and enable tracking"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(dialog, QStringLiteral("initial-batch-dialog")), 10000);
        // The batch list is read again: the item is tracked now and its batches show.
        QTRY_VERIFY_WITH_TIMEOUT(!shown<QPushButton>(dialog, QStringLiteral("batch-set-up")), 10000);
        // Each filled row must come back as one card text with its RICE- number. Only the size of
        // the list is used, since the dialog that owned those fields has closed.
        QTRY_COMPARE(cardTexts(dialog).filter(QStringLiteral("RICE-")).size(), numbers.size());
        button(dialog, QStringLiteral("Close"))->click();
    }
};

// Runs the private slots in the order in which they are declared, so the set-up test comes after
// the loss test on the same shop.
QTEST_MAIN(VariationsAndBatchesTest)
#include "tst_variations_and_batches.moc"
