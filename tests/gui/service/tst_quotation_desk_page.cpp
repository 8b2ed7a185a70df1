/*
 * Drives the quotation desk through a shown shell window and checks both what the widgets say and
 * what the platform recorded. initTestCase signs in, opens a shift and builds one shell that the
 * three test slots share, so what one slot writes is still there for the next. Each slot enters
 * through openDesk, clicks its way through cards and dialogs, then reads back the posted bodies or
 * the stored quotation. Where a dialog or the till may have led to a fresh desk, the slots ask
 * page() again instead of trusting the pointer they started with.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "base/session/session.h"
#include "gui/app_entry.h"
#include "gui/checkout/checkout_page.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/kit/filter_chip.h"
#include "gui/kit/limited_text_edit.h"
#include "gui/service/quotation_create_dialog.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/service/quotation_desk_page.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/gui/desk_probe.h"
#include "support/gui/record_picker_choice.h"
#include "support/gui/till_fixture.h"
#include "support/gui/till_probe.h"

// The quotations desk in the shell against the stand-in's sample shop: a quote the platform
// refuses for its price stays frozen and is reissued from a fresh dialog, an acceptance whose
// answer is lost is retried with the identical request and changes the quotation once, and an
// accepted quotation is converted at the till, after which the desk returns.
class QuotationDeskPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;
    std::unique_ptr<Shell> m_shell;

    // Gives null when the shell has no workspace and also when another page, such as the checkout,
    // is current, because qobject_cast answers null for a different class.
    QuotationDeskPage *page()
    {
        return m_shell->workspace() ? qobject_cast<QuotationDeskPage *>(m_shell->workspace()->currentPage())
                                    : nullptr;
    }
    // Waits up to ten seconds for a finished load with at least one record. The result of the wait
    // is dropped, so a desk that stays empty is still returned and the caller fails on the card it
    // cannot find.
    QuotationDeskPage *openDesk()
    {
        m_shell->openPage(QStringLiteral("Quotations"));
        QuotationDeskPage *desk = page();
        if (desk)
            (void)QTest::qWaitFor(
                [desk] { return !desk->desk()->busy() && !desk->desk()->records().empty(); }, 10000);
        return desk;
    }
    // The separator belongs to the text looked for, so QT-0001 does not match a card whose
    // reference is the longer QT-00012.
    static DeskCard *card(QuotationDeskPage *desk, const QString &reference)
    {
        return desk_probe::card(desk->list(), reference + QStringLiteral(" · "));
    }
    static QPushButton *button(QWidget *card, const QString &text) { return desk_probe::button(card, text); }
    // Asks the platform instead of the desk, so the answer shows what was stored. It takes the
    // first hit of the search and gives an empty Json when there is none, so callers should pass a
    // complete reference.
    Json cloudQuotation(const QString &reference)
    {
        for (const Json &record :
             m_till->cloudList(QStringLiteral("/api/industry/quotations/?q=") + reference))
            return record;
        return Json();
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerApplicationPages(pageRegistry());
        m_till = std::make_unique<TillFixture>();
        QVERIFY2(m_till->start(QStringLiteral("admin"), QStringLiteral("admin123")),
                 qPrintable(m_till->failure()));
        // The shift stays open for the whole run; the conversion test at the end completes a sale
        // at the till.
        QVERIFY(m_till->openShift());
        m_shell = std::make_unique<Shell>(&m_till->session());
        followWorkspaceTheme(m_shell.get());
        m_shell->resize(1280, 720);
        m_shell->show();
    }
    void cleanupTestCase()
    {
        // The shell was built on a pointer to the fixture's session, so it has to go first.
        m_shell.reset();
        m_till.reset();
    }

    // Goes through three rounds: an empty form that sends nothing, a price of 0.01 that is posted
    // and refused, and a new dialog at the selling price that succeeds. The number of posted
    // bodies follows the rounds: 0, then 1 and 2 with the retry, then 3.
    void refusedQuoteStaysFrozenAndIsReissuedFromAFreshDialog()
    {
        QuotationDeskPage *desk = openDesk();
        QVERIFY(desk);
        const Json product = m_till->stockedGoods(1, true);
        // The refusal further down depends on a minimum price, so a product without one stops the
        // test here.
        QVERIFY(product.contains("minimum_price"));
        const QString path = QStringLiteral("/api/industry/quotations/");
        // Counted before anything is sent. The end of the test expects exactly one more, which
        // also shows that the two refused posts stored nothing.
        const int quotesBefore = int(m_till->cloudList(path).size());

        // Fills the dialog: the first branch and customer, the product (its selling price comes
        // with it), then the typed price, if any.
        const auto fill = [&](QuotationCreateDialog *form, const QString &price) {
            QTRY_VERIFY(!form->form()->loading());
            QVERIFY(form->branchChoice()->count() > 0 && !form->customerChoice()->records().empty());
            form->branchChoice()->setCurrentIndex(0);
            // setCurrentIndex does not emit activated, which QComboBox keeps for a choice made by
            // the user, so the signal is raised by hand.
            emit form->branchChoice()->activated(0);
            QVERIFY(chooseInPicker(form->customerChoice(), form->customerChoice()->records()[0].id()));
            QVERIFY(chooseInPicker(form->lineInputs().value(0).product, json::textAt(product, "id")));
            QCOMPARE(form->lineInputs().value(0).price->text(), json::textAt(product, "selling_price"));
            if (!price.isEmpty()) {
                // keyClicks types into the text already there, so without clearing, the digits
                // would join the selling price.
                form->lineInputs().value(0).price->clear();
                QTest::keyClicks(form->lineInputs().value(0).price, price);
            }
        };

        QTest::mouseClick(desk->createButton(), Qt::LeftButton);
        QuotationCreateDialog *form = nullptr;
        // The assignment inside the condition keeps the pointer that the last poll found.
        QTRY_VERIFY((form = m_shell->window()->findChild<QuotationCreateDialog *>()) != nullptr);
        // nothing chosen: refused, nothing sent, nothing locked
        QTRY_VERIFY(!form->form()->loading());
        QTest::mouseClick(form->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(form->errorLabel()->text().startsWith(
            QStringLiteral("Choose a branch, customer and every quoted item.\n")));
        QVERIFY(form->branchChoice()->isEnabled());
        QCOMPARE(m_till->platform().postedBodies(path).size(), 0);

        fill(form, QStringLiteral("0.01"));
        QTest::mouseClick(form->mainButton(), Qt::LeftButton);
        // The new button text marks the moment the refusal has been handled, so the checks after
        // it can look at the form without waiting.
        QTRY_COMPARE(form->mainButton()->text(), QStringLiteral("Retry same quotation"));
        QVERIFY2(form->errorLabel()->text().contains(QStringLiteral("below the approved minimum")),
                 qPrintable(form->errorLabel()->text()));
        // Naming the list's type lets the different widget classes convert to QWidget * in one
        // loop.
        for (QWidget *input : std::initializer_list<QWidget *>{
                 form->branchChoice(), form->customerChoice(), form->dateButton(), form->termsInput(),
                 form->lineInputs().value(0).product, form->lineInputs().value(0).price})
            QVERIFY(!input->isEnabled());
        // the retry sends the same quote again, under the same id
        QTest::mouseClick(form->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(m_till->platform().postedBodies(path).size(), 2);
        // The body is on record as soon as the platform has received it, which can be before the
        // dialog has dealt with the answer. Closing has to wait for that.
        QTRY_VERIFY(form->mainButton()->isEnabled());
        const QStringList refused = m_till->platform().postedBodies(path);
        // Compared as whole body texts, so a retry rebuilt with a single changed character would
        // fail.
        QCOMPARE(refused.at(1), refused.at(0));
        QTest::mouseClick(form->closeButton(), Qt::LeftButton);
        // The old dialog must be gone before the next click, or findChild could hand back the
        // frozen one.
        QTRY_VERIFY(!m_shell->window()->findChild<QuotationCreateDialog *>());

        QTest::mouseClick(desk->createButton(), Qt::LeftButton);
        QTRY_VERIFY((form = m_shell->window()->findChild<QuotationCreateDialog *>()) != nullptr);
        fill(form, QString());
        // Three spaces typed as terms have to leave as empty notes, which the check on the sent
        // body confirms.
        QTest::keyClicks(form->termsInput(), QStringLiteral("   "));
        QTest::mouseClick(form->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_shell->window()->findChild<QuotationCreateDialog *>());
        const QStringList posted = m_till->platform().postedBodies(path);
        QCOMPARE(posted.size(), 3);
        const Json sent = json::parse(posted.at(2).toUtf8());
        // Index 2 is the new dialog's post and index 0 the refused one. Equal ids would mean that
        // the refused quote had been sent again.
        QVERIFY(json::textAt(sent, "id") != json::textAt(json::parse(posted.at(0).toUtf8()), "id"));
        QCOMPARE(json::textAt(sent, "notes"), QString());
        QCOMPARE(json::textAt(sent["lines"][0], "unit_price"), json::textAt(product, "selling_price"));
        QCOMPARE(int(m_till->cloudList(path).size()), quotesBefore + 1);
        QString reference;
        // The reference is found by matching the id that was sent against the platform's list.
        for (const Json &quote : m_till->cloudList(path))
            if (json::textAt(quote, "id") == json::textAt(sent, "id"))
                reference = json::textAt(quote, "reference");
        QVERIFY(!reference.isEmpty());
        // the desk reloaded after the dialog and shows the new quote
        desk = page();
        QTRY_VERIFY(desk && !desk->desk()->busy() && card(desk, reference));
    }

    // Takes QT-0001 through an acceptance that the platform carries out without the dialog hearing
    // of it. The proof lies in two places: the repeated body equals the first, and the revision
    // has moved by one step.
    void lostAnswerIsRetriedWithTheSameRequestAndChangesOnce()
    {
        QuotationDeskPage *desk = openDesk();
        QVERIFY(desk);
        DeskCard *open = card(desk, QStringLiteral("QT-0001"));
        QVERIFY(open);
        QTest::mouseClick(button(open, QStringLiteral("Record customer acceptance")), Qt::LeftButton);
        DeskWriteDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = m_shell->window()->findChild<DeskWriteDialog *>()) != nullptr);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Record customer acceptance"));
        auto *note = dialog->findChild<QLineEdit *>();
        QVERIFY(note);

        // a note of spaces is refused and nothing is frozen
        QTest::keyClicks(note, QStringLiteral("   "));
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(dialog->errorLabel()->text(), QString::fromUtf8(QuotationDesk::EmptyNoteText));
        QVERIFY(note->isEnabled());

        // Read after the refused blank note and before the fault is set, so its revision is the
        // base for the comparison at the end.
        const Json before = cloudQuotation(QStringLiteral("QT-0001"));
        const QString path =
            QStringLiteral("/api/industry/quotations/%1/state/").arg(json::textAt(before, "id"));
        // Two drops are needed because Qt repeats the request by itself when the connection is
        // lost. With a count of 1 that resend would get its answer and the dialog would not reach
        // its retry state.
        QVERIFY(m_till->platform().setFault(QStringLiteral("POST"), path, QStringLiteral("commit_then_drop"),
                                            Json{{"count", 2}}));
        note->clear();
        QTest::keyClicks(note, QStringLiteral("Approved by phone"));
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(dialog->mainButton()->text() == QStringLiteral("Retry same request"));
        QVERIFY(dialog->errorLabel()->text().endsWith(QString::fromUtf8(QuotationDesk::RetryLine)));
        QVERIFY(!note->isEnabled());
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_shell->window()->findChild<DeskWriteDialog *>());

        const Json posts = m_till->platform().requests(path);
        QCOMPARE(int(posts.size()), 3);  // the first attempt, Qt's own resend, the retry
        // Index 1 is Qt's own copy, so the dialog's part is tested by comparing index 0 with index
        // 2.
        QCOMPARE(json::toText(posts[2]["body"]), json::toText(posts[0]["body"]));
        const Json after = cloudQuotation(QStringLiteral("QT-0001"));
        QCOMPARE(json::textAt(after, "status"), QStringLiteral("accepted"));
        // Three requests but one change: a revision of 1, for instance, must become 2 and not 4.
        QCOMPARE(json::at(after, "revision").get<int>(), json::at(before, "revision").get<int>() + 1);
        desk = page();
        // Card and button are looked up again on each poll, so the wait ends once the reloaded
        // list offers the next step.
        QTRY_VERIFY(card(desk, QStringLiteral("QT-0001"))
                    && button(card(desk, QStringLiteral("QT-0001")), QStringLiteral("Convert at checkout")));
    }

    // Follows QT-0002 from its card to the till and back. The page key shows where the shell is,
    // the held hand-over shows what it carries, and the posted sale shows which quotation it was
    // made from.
    void acceptedQuotationIsConvertedAtTheTill()
    {
        QuotationDeskPage *desk = openDesk();
        DeskCard *accepted = card(desk, QStringLiteral("QT-0002"));
        QVERIFY(accepted);
        QTest::mouseClick(button(accepted, QStringLiteral("Convert at checkout")), Qt::LeftButton);
        // Compared without waiting: the page has to change within the click itself. The way back,
        // after the sale, is polled.
        QCOMPARE(m_shell->currentPageKey(), QStringLiteral("Checkout"));
        QCOMPARE(json::textAt(*m_shell->heldHandOver(), "_kind"), QStringLiteral("quotation"));
        auto *till = qobject_cast<CheckoutPage *>(m_shell->workspace()->currentPage());
        QVERIFY(till);
        till_probe::clickComplete(till);
        QTRY_COMPARE(m_shell->currentPageKey(), QStringLiteral("Quotations"));
        QCOMPARE(json::textAt(cloudQuotation(QStringLiteral("QT-0002")), "status"),
                 QStringLiteral("converted"));
        // The last posted sale must name the stored quotation by its id, which ties the two
        // records together.
        QCOMPARE(json::textAt(m_till->postedSales().last(), "quotation"),
                 json::textAt(cloudQuotation(QStringLiteral("QT-0002")), "id"));
        // the fresh desk lists active quotations only: the converted one has gone
        desk = page();
        QTRY_VERIFY(desk && !desk->desk()->busy() && !desk->desk()->records().empty());
        QVERIFY(!card(desk, QStringLiteral("QT-0002")));
        // Clicking the chip lifts the active-only filter. The card comes back, so the converted
        // quotation was filtered out and not deleted.
        QTest::mouseClick(desk->activeChip(), Qt::LeftButton);
        QTRY_VERIFY(card(desk, QStringLiteral("QT-0002")));
    }
};

// Supplies main() together with the QApplication that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(QuotationDeskPageTest)
#include "tst_quotation_desk_page.moc"
