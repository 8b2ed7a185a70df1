#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "base/hospitality/accommodation_desk.h"
#include "base/hospitality/production_desk.h"
#include "base/session/session.h"
#include "gui/app_entry.h"
#include "gui/checkout/checkout_page.h"
#include "gui/checkout/till_cart_panel.h"
#include "gui/hospitality/accommodation_desk_page.h"
#include "gui/hospitality/production_desk_page.h"
#include "gui/hospitality/production_dialogs.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/records/date_pickers.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/gui/till_fixture.h"
#include "support/gui/till_probe.h"

// The rooms and production pages in the running shell of the cafe: a stay reserved, paid at the
// till, checked in and out; a production run recorded, after which the till's stock shows it.
class RoomsAndProductionPagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;
    std::unique_ptr<Shell> m_shell;

    Session &session() { return m_till->session(); }

    template <typename Page>
    Page *page()
    {
        return m_shell->workspace() ? qobject_cast<Page *>(m_shell->workspace()->currentPage()) : nullptr;
    }
    static QPushButton *button(QWidget *within, const QString &text)
    {
        for (QPushButton *candidate : within->findChildren<QPushButton *>()) {
            if (candidate->accessibleName() == text && candidate->isVisible())
                return candidate;
        }
        return nullptr;
    }
    static DeskWriteDialog *openDialog(const QString &title)
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *dialog = qobject_cast<DeskWriteDialog *>(widget);
            if (dialog && dialog->isVisible() && dialog->windowTitle() == title)
                return dialog;
        }
        return nullptr;
    }
    // The card of the list whose title starts with the text.
    static QWidget *card(DeskListView *list, const QString &title)
    {
        for (QWidget *candidate : list->cards()) {
            if (candidate->accessibleName().startsWith(title))
                return candidate;
        }
        return nullptr;
    }
    // Presses a card's button and confirms the form it opens with its main button.
    bool confirmForm(QWidget *card, const QString &action, const QString &title)
    {
        QPushButton *pressed = card ? button(card, action) : nullptr;
        if (!pressed)
            return false;
        pressed->click();
        DeskWriteDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = openDialog(title)); }, 5000))
            return false;
        dialog->mainButton()->click();
        return QTest::qWaitFor([&] { return !openDialog(title); }, 10000);
    }
    QString stockHere(const QString &productName)
    {
        QString id;
        for (const Json &product : session().products()) {
            if (json::textAt(product, "name") == productName)
                id = json::textAt(product, "id");
        }
        for (const Json &row : session().stock()) {
            if (json::textAt(row, "product") == id && json::textAt(row, "branch") == *session().branch())
                return json::textAt(row, "quantity");
        }
        return QString();
    }

private Q_SLOTS:
    void initTestCase() { registerApplicationPages(pageRegistry()); }
    void init()
    {
        m_till = std::make_unique<TillFixture>();
        QVERIFY2(m_till->start(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Lakeside Cafe")),
                 qPrintable(m_till->failure()));
        QVERIFY(m_till->openShift());
        m_shell = std::make_unique<Shell>(&session());
        followWorkspaceTheme(m_shell.get());
        m_shell->resize(1280, 900);
        m_shell->show();
    }
    void cleanup()
    {
        QTRY_VERIFY(!session().checkoutBusy());
        date_pickers_seam::setRangeAnswer({});
        SearchableRecordPicker::setAnswerer({});
        m_shell.reset();
        m_till.reset();
    }

    void stayIsReservedPaidAndCheckedOut()
    {
        m_shell->openPage(QStringLiteral("Rooms & accommodation"));
        AccommodationDeskPage *desk = page<AccommodationDeskPage>();
        QVERIFY(desk);
        QTRY_VERIFY(!desk->desk().busy() && desk->desk().generation() > 0);

        // "Find room & reserve": Lake View 5 is free from today for two nights.
        const QDate today = QDate::currentDate();
        date_pickers_seam::setRangeAnswer([today](QDate first, QDate last, std::optional<DateRange>) {
            return first == today && last == today.addDays(1096) ? std::optional<DateRange>({today, today.addDays(2)})
                                                                 : std::nullopt;
        });
        const QString guestId = json::textAt(session().customers().at(0), "id");
        SearchableRecordPicker::setAnswerer([guestId](const QString &, const SharedList &) { return std::optional<QString>(guestId); });
        desk->reserveButton()->click();
        DeskWriteDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("Find room & reserve"))));
        auto *branch = dialog->findChild<QComboBox *>();
        branch->setCurrentIndex(0);
        emit branch->activated(0);
        dialog->findChild<SearchableRecordPicker *>()->button()->click();
        button(dialog, QStringLiteral("Choose arrival and departure dates"))->click();
        QTRY_VERIFY(button(dialog, QStringLiteral("Check room availability")));
        button(dialog, QStringLiteral("Check room availability"))->click();
        QComboBox *rooms = nullptr;
        QTRY_VERIFY((rooms = [&]() -> QComboBox * {
            for (QComboBox *box : dialog->findChildren<QComboBox *>()) {
                if (box->accessibleName() == QLatin1String("Available room / nightly rate") && box->isVisible())
                    return box;
            }
            return nullptr;
        }()));
        const int free = rooms->findText(QStringLiteral("Lake View 5 · 6500.00 / night"));
        QVERIFY(free >= 0);
        rooms->setCurrentIndex(free);
        emit rooms->activated(free);
        dialog->mainButton()->click();
        QTRY_VERIFY(!openDialog(QStringLiteral("Find room & reserve")));

        // The new stay is listed first (newest first): pay it at the till and come back.
        QTRY_VERIFY(!desk->desk().busy() && card(desk->list(), QStringLiteral("Lake View 5 · ")));
        QWidget *stay = card(desk->list(), QStringLiteral("Lake View 5 · "));
        button(stay, QStringLiteral("Take payment"))->click();
        QTRY_VERIFY(page<CheckoutPage>() && page<CheckoutPage>()->till().handOver());
        QCOMPARE(page<CheckoutPage>()->till().total().toFixed(2), QStringLiteral("13000.00"));
        till_probe::clickComplete(page<CheckoutPage>());
        QTRY_COMPARE(m_shell->currentPageKey(), QStringLiteral("Rooms & accommodation"));
        QTRY_VERIFY((desk = page<AccommodationDeskPage>()) && !desk->desk().busy() && desk->desk().generation() > 0);
        stay = card(desk->list(), QStringLiteral("Lake View 5 · "));
        QVERIFY(stay);
        QVERIFY(!button(stay, QStringLiteral("Take payment")));
        QVERIFY(!button(stay, QStringLiteral("Cancel reservation")));

        QVERIFY(confirmForm(stay, QStringLiteral("Check in"), QStringLiteral("Check guest in")));
        QTRY_VERIFY(!desk->desk().busy() && (stay = card(desk->list(), QStringLiteral("Lake View 5 · "))) &&
                    button(stay, QStringLiteral("Check out")));
        QVERIFY(confirmForm(stay, QStringLiteral("Check out"), QStringLiteral("Check guest out")));
        QTRY_COMPARE(json::textAt(desk->desk().records().at(0), "status"), QStringLiteral("checked_out"));
        QCOMPARE(json::textAt(desk->desk().records().at(0), "room_name"), QStringLiteral("Lake View 5"));
        QCOMPARE(json::textAt(desk->desk().records().at(0), "balance"), QStringLiteral("0.00"));
    }

    void recordedRunShowsInTheTillsStock()
    {
        m_shell->openPage(QStringLiteral("Production"));
        ProductionDeskPage *desk = page<ProductionDeskPage>();
        QVERIFY(desk);
        QTRY_VERIFY(!desk->desk().busy() && !desk->desk().recipes().empty());
        const QString before = stockHere(QStringLiteral("Chapati"));
        QWidget *recipe = card(desk->list(), QStringLiteral("Chapati"));
        QVERIFY(recipe);
        button(recipe, QStringLiteral("Record production"))->click();
        ProductionRunDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<ProductionRunDialog *>(openDialog(QStringLiteral("Produce Chapati")))));
        QTRY_COMPARE(dialog->branchChoice()->currentIndex(), 0);  // the one branch that produces
        dialog->multiplierField()->selectAll();
        QTest::keyClicks(dialog->multiplierField(), QStringLiteral("2"));
        QCOMPARE(dialog->actualField()->text(), QStringLiteral("24"));
        QVERIFY(!dialog->batchField());  // Chapati is not batch-tracked
        dialog->mainButton()->click();
        QTRY_VERIFY(!openDialog(QStringLiteral("Produce Chapati")));
        QTRY_COMPARE(Decimal::parse(stockHere(QStringLiteral("Chapati"))), Decimal::parse(before) + Decimal(24));
        QTRY_VERIFY(!desk->desk().busy());
        QVERIFY(desk->desk().error().isEmpty());
        desk->batchesTab()->click();
        QVERIFY(card(desk->list(), QStringLiteral("Chapati")));
    }
};

QTEST_MAIN(RoomsAndProductionPagesTest)
#include "tst_rooms_and_production_pages.moc"
