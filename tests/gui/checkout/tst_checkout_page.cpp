#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include "gui/checkout/cart_line_card.h"
#include "gui/checkout/checkout_page.h"
#include "gui/checkout/line_edit_dialog.h"
#include "gui/checkout/returnables_till_page.h"
#include "gui/checkout/service_staff_dialog.h"
#include "gui/checkout/till_cart_panel.h"
#include "gui/checkout/till_catalogue_view.h"
#include "gui/checkout/till_payment_panel.h"
#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "base/session/session.h"
#include "gui/app_entry.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/gui/till_fixture.h"
#include "support/gui/till_probe.h"

// The till page as a cashier uses it, on a Session of the stand-in platform's sample shop:
// finding and adding products, changing lines, the totals with their tax, the layout at the
// widths of a real counter, the keyboard, the shift and branch, and what the till says when the
// platform's numbers cannot be read.
namespace {

// A product of our own in the Session's catalogue, for exact prices and taxes.
Json addProduct(Session &session, const Json &fields)
{
    Json product = {{"id", "test-product"}, {"name", "Test item"}, {"display_name", "Test item"},
                    {"item_kind", "goods"}, {"selling_price", "100.00"}, {"tax_rate", "0.00"},
                    {"tax_inclusive", false}, {"sale_units", Json::array()}, {"archived", false}};
    // Given fields replace the defaults or add to them, so a test names just what matters to it.
    for (const auto &[key, value] : fields.items())
        product[key] = value;
    // The Session's list is replaced as a whole: copied out as JSON, extended and put back. The
    // notification then lets an open page take up the new product.
    Json products = session.products().toJson();
    products.push_back(product);
    session.setProducts(std::move(products));
    session.notify();
    return product;
}

LineEditDialog *openLineDialog(CheckoutPage *page, const QString &productId)
{
    // A product without a line gives null, as does a click that opens no dialog, so callers can
    // check the result before using it.
    CartLineCard *card = till_probe::line(page, productId);
    if (!card)
        return nullptr;
    QTest::mouseClick(card->editButton(), Qt::LeftButton);
    return page->findChild<LineEditDialog *>();
}

void applyLine(LineEditDialog *dialog, const QString &quantity, const QString &price)
{
    // Both texts are replaced whole, not typed behind what is there. On input the dialog refuses,
    // it stays open after the click.
    dialog->quantityField()->setText(quantity);
    dialog->priceField()->setText(price);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("line-apply")), Qt::LeftButton);
}

}  // namespace

class CheckoutPageTest : public QObject {
    Q_OBJECT

    // One stand-in and one opened business for the whole program, reset between functions.
    std::unique_ptr<TillFixture> m_till;
    bool m_ownFixture = false;  // a function signed in as someone else: start afresh after it

    // Looked up at each call and not kept, because the fixture can be replaced between functions
    // and even inside one. It needs a fixture to be there.
    Session &session() { return m_till->session(); }

private Q_SLOTS:
    // The shell shows the pages the application registers.
    void initTestCase() { registerApplicationPages(pageRegistry()); }
    void init()
    {
        // The usual path: the running fixture is brought back to its first state, which saves
        // starting and signing in again.
        if (m_till && m_till->reset())
            return;
        if (m_till)
            qWarning("The shared till could not be reset (%s); starting afresh.", qPrintable(m_till->failure()));
        // The old fixture goes first. With the assignment alone, the new one would be built while
        // the old one still lives.
        m_till.reset();
        m_till = std::make_unique<TillFixture>();
        // A failure here makes Qt Test skip the function itself, so the tests can use the fixture
        // without checking it.
        QVERIFY2(m_till->start(), qPrintable(m_till->failure()));
    }
    void cleanup()
    {
        // A sale or price request still under way would otherwise run on into the reset and the
        // next function.
        if (m_till)
            QTRY_VERIFY(!session().checkoutBusy());
        // A failed function may have stopped halfway in any state, so its fixture is not used
        // again.
        if (m_ownFixture || QTest::currentTestFailed())
            m_till.reset();
        m_ownFixture = false;
    }
    void cleanupTestCase() { m_till.reset(); }

    void searchNarrowsAndEnterAddsTheFirstMatch()
    {
        CheckoutPage *page = m_till->openTill();
        QLineEdit *search = page->catalogue()->searchField();
        // Capitals on purpose: the search has to ignore case.
        QTest::keyClicks(search, QStringLiteral("SUGAR"));
        const QStringList shown = page->catalogue()->shownNames();
        QVERIFY(!shown.isEmpty());
        for (const QString &name : shown)
            QVERIFY2(name.contains(QStringLiteral("sugar"), Qt::CaseInsensitive), qPrintable(name));
        // Copied before Return is pressed, because adding clears the search and the first shown
        // product is then another one.
        const Json first = *page->catalogue()->shownProduct(0);
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(page->till().cart().size(), 1);
        QCOMPARE(page->till().cart().entries()[0].productId, json::textAt(first, "id"));
        QVERIFY(search->text().isEmpty());
    }

    void tappingAProductTwiceGivesOneLineOfTwo()
    {
        // At 740 wide the till shows tabs, so the cart tab and the review button can be checked as
        // well.
        CheckoutPage *page = m_till->openTill(std::nullopt, QSize(740, 700));
        const Json goods = m_till->stockedGoods();
        QTest::keyClicks(page->catalogue()->searchField(), json::textAt(goods, "sku"));
        // The SKU has to leave a single product, so that the row found next is the right one.
        QCOMPARE(page->catalogue()->shownNames(), QStringList{json::textAt(goods, "display_name")});
        auto *row = page->catalogue()->findChild<QPushButton *>(QStringLiteral("product-row"));
        QTest::mouseClick(row, Qt::LeftButton);
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(page->till().cart().size(), 1);
        // Parsed and written again to get the form the card uses, without trailing zeros: 150.00
        // reads 150.
        const QString price = Decimal::parse(json::textAt(goods, "selling_price")).toString();
        QCOMPARE(till_probe::line(page, json::textAt(goods, "id"))->subtitle(), QStringLiteral("2 x ") + price);
        // the compact tab counts lines, not units
        QCOMPARE(page->cartTab()->text(), QStringLiteral("Cart (1)"));
        QVERIFY(page->reviewButton()->text().startsWith(QStringLiteral("Review sale · KES ")));
    }

    void lineAndCartTotals_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("taxRate");
        QTest::addColumn<bool>("inclusive");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("taxLine");
        // 3 x 33.335 is 100.005, rounded to 100.01; 16% of that is 16.0016, so 16.00, and the two
        // add up to 116.01.
        QTest::newRow("tax added to the rounded base") << "3" << "33.335" << "16" << false << "3 x 33.335" << "116.01"
                                                        << "Before tax KES 100.01 · Tax KES 16.00";
        // 0.125 goes up to 0.13, where rounding halves to the even digit would give 0.12. The tax
        // of 0.0208 becomes 0.02.
        QTest::newRow("half a cent rounds up") << "1" << "0.125" << "16" << false << "1 x 0.125" << "0.15"
                                               << "Before tax KES 0.13 · Tax KES 0.02";
        // The total is the price itself, 20.01; divided by 1.16 it leaves 17.25 before tax and
        // 2.76 of tax.
        QTest::newRow("tax inside the price") << "2" << "10.005" << "16" << true << "2 x 10.005" << "20.01"
                                              << "Before tax KES 17.25 · Tax KES 2.76";
        // This row shows that the base is rounded before the tax: 149.985 becomes 149.99, plus
        // 24.00 makes 173.99. Taxing the unrounded base would give 173.9826 and so 173.98.
        QTest::newRow("decimal quantity") << "1.5" << "99.99" << "16" << false << "1.5 x 99.99" << "173.99"
                                          << "Before tax KES 149.99 · Tax KES 24.00";
        QTest::newRow("trailing zeros dropped") << "2.500" << "150.00" << "0" << false << "2.5 x 150" << "375.00"
                                                << "Before tax KES 375.00 · Tax KES 0.00";
    }
    void lineAndCartTotals()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, taxRate);
        QFETCH(bool, inclusive);
        QFETCH(QString, total);
        CheckoutPage *page = m_till->openTill();
        // The product keeps its price of 100.00; the price of the row is entered in the line
        // dialog, as a cashier would change it.
        const Json product = addProduct(session(), {{"tax_rate", json::toStd(taxRate)}, {"tax_inclusive", inclusive}});
        QVERIFY(page->till().add(product));
        LineEditDialog *dialog = openLineDialog(page, QStringLiteral("test-product"));
        QVERIFY(dialog);
        applyLine(dialog, quantity, price);
        QTRY_VERIFY(!dialog->isVisible());
        CartLineCard *card = till_probe::line(page, QStringLiteral("test-product"));
        // QTEST compares with the named column directly, which is why subtitle and taxLine are not
        // fetched above.
        QTEST(card->subtitle(), "subtitle");
        QCOMPARE(card->totalText(), QStringLiteral("KES ") + total);
        // With a single line in the cart, its total and the cart's total must be the same.
        QCOMPARE(page->cartPanel()->totalText(), QStringLiteral("Total KES ") + total);
        QTEST(page->cartPanel()->taxText(), "taxLine");
    }

    void lineDialogSetsUnitQuantityAndPrice()
    {
        CheckoutPage *page = m_till->openTill();
        // The price of 50 is for one bottle, and the pack holds six of them.
        const Json product = addProduct(session(), {{"selling_price", "50"}, {"unit", "bottle"},
                                                    {"sale_units", Json::array({{{"id", "u6"}, {"label", "Pack of 6"}, {"factor", "6"}}})}});
        QVERIFY(page->till().add(product));
        LineEditDialog *dialog = openLineDialog(page, QStringLiteral("test-product"));
        QVERIFY(dialog && dialog->unitChoice());
        QCOMPARE(dialog->unitChoice()->itemText(0), QStringLiteral("bottle"));
        dialog->unitChoice()->setCurrentIndex(1);
        // Changing the index from code does not count as the user's choice in Qt, so the signal
        // that makes the dialog react is sent by hand.
        Q_EMIT dialog->unitChoice()->activated(1);
        // The price follows the unit: 50 times the factor 6 is 300.
        QCOMPARE(dialog->priceField()->text(), QStringLiteral("300"));
        dialog->quantityField()->setText(QStringLiteral("2"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("line-apply")), Qt::LeftButton);
        const CartLine *line = page->till().cart().find(QStringLiteral("test-product"));
        // The line's name takes the unit's label, while saleUnit keeps its id.
        QCOMPARE(line->name, QStringLiteral("Test item [Pack of 6]"));
        QCOMPARE(line->saleUnit.value_or(QString()), QStringLiteral("u6"));
        // The quantity counts packs, not bottles: 2 x 300 makes the 600.00 below, and 12 would be
        // wrong.
        QCOMPARE(line->quantity, Decimal(2));
        QCOMPARE(line->price, Decimal(300));
        QCOMPARE(page->cartPanel()->totalText(), QStringLiteral("Total KES 600.00"));
    }

    void lineDialogKeepsTheLineOnBadInput_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("error");  // empty: accepted
        QTest::newRow("words") << "two" << "100" << "Enter a quantity above zero with at most 4 decimal places.";
        QTest::newRow("zero quantity") << "0" << "100" << "Enter a quantity above zero with at most 4 decimal places.";
        // One decimal place more than allowed, though the number itself is above zero.
        QTest::newRow("five places") << "1.00001" << "100" << "Enter a quantity above zero with at most 4 decimal places.";
        QTest::newRow("negative price") << "1" << "-1" << "Enter a price of zero or more.";
        // Zero is refused as a quantity but accepted as a price.
        QTest::newRow("price zero is a price") << "1" << "0" << "";
    }
    void lineDialogKeepsTheLineOnBadInput()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, error);
        CheckoutPage *page = m_till->openTill();
        QVERIFY(page->till().add(addProduct(session(), Json::object())));
        LineEditDialog *dialog = openLineDialog(page, QStringLiteral("test-product"));
        applyLine(dialog, quantity, price);
        const CartLine *line = page->till().cart().find(QStringLiteral("test-product"));
        QCOMPARE(dialog->errorText(), error);
        // An accepted entry closes the dialog, a refused one leaves it open with its error.
        QCOMPARE(dialog->isVisible(), !error.isEmpty());
        // Refused input must not reach the line, so it keeps the 100 it was added with; the
        // accepted row sets 0.
        QCOMPARE(line->price, error.isEmpty() ? Decimal(0) : Decimal(100));
        // Holds for all rows: the accepted one enters 1 as well, and the refused ones must not
        // change it.
        QCOMPARE(line->quantity, Decimal(1));
    }

    void removingALineEmptiesTheCart()
    {
        CheckoutPage *page = m_till->openTill();
        const Json goods = m_till->stockedGoods();
        QVERIFY(page->till().add(goods));
        QTest::mouseClick(till_probe::line(page, json::textAt(goods, "id"))->removeButton(), Qt::LeftButton);
        QVERIFY(page->till().cart().isEmpty());
        // The cart is empty as soon as the click is handled; the cards may go a moment later.
        QTRY_VERIFY(till_probe::lines(page).isEmpty());
    }

    void unreadableNumbersAreReportedNotTakenAsZero_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");
        // Three ways for a number to reach the till, each with its own message and its own way to
        // stop.
        QTest::newRow("catalogue price") << "catalogue"
                                         << "The selling price of \"Test item\" is not a valid number: \"abc\".";
        QTest::newRow("line of a desk's bill")
            << "bill" << "This bill cannot be loaded: The unit price on line 1 of this bill (Labour) is not a valid "
                         "number: \"1,200\".";
        QTest::newRow("approved price from the platform")
            << "quote" << "The approved price for \"Test item\" is not a valid number: \"free\".";
    }
    void unreadableNumbersAreReportedNotTakenAsZero()
    {
        QFETCH(QString, source);
        QFETCH(QString, text);
        if (source == QLatin1String("catalogue")) {
            CheckoutPage *page = m_till->openTill();
            const Json product = addProduct(session(), {{"selling_price", "abc"}});
            QTest::keyClicks(page->catalogue()->searchField(), QStringLiteral("Test item"));
            auto *row = page->catalogue()->findChild<QPushButton *>(QStringLiteral("product-row"));
            QVERIFY(row->findChildren<QLabel *>().size() > 0);
            bool priceShownAsUnreadable = false;
            // The row has several labels, and one of them must carry the words in place of a
            // price.
            for (QLabel *label : row->findChildren<QLabel *>())
                priceShownAsUnreadable = priceShownAsUnreadable || label->text() == QStringLiteral("No readable price");
            QVERIFY(priceShownAsUnreadable);
            QTest::mouseClick(row, Qt::LeftButton);
            // The click adds no line at all; a line at zero would let the goods go for nothing.
            QVERIFY(page->till().cart().isEmpty());
            QCOMPARE(till_probe::messages(page), QStringList{text});
        } else if (source == QLatin1String("bill")) {
            // With a shift open, a missing shift cannot be the reason that the sale cannot be
            // completed below.
            QVERIFY(m_till->openShift());
            // The unit price with its thousands comma is the one unreadable number; quantity and
            // tax rate are fine, so the message must name the price.
            const Json map = {{"id", "job-1"}, {"reference", "JC-1"}, {"branch", json::toStd(*session().branch())},
                              {"lines", Json::array({{{"product", "p"}, {"description", "Labour"}, {"quantity", "1"},
                                                      {"unit_price", "1,200"}, {"tax_rate", "0"}}})}};
            CheckoutPage *page = m_till->openTill(map);
            QCOMPARE(page->cartPanel()->documentErrorText(), text);
            // Nothing of a bill with an unreadable line is taken into the cart.
            QVERIFY(page->till().cart().isEmpty());
            QVERIFY(!page->cartPanel()->completeButton()->isEnabled());
        } else {
            QVERIFY(m_till->useModules({QStringLiteral("pricing")}));
            Json options = Json::object();
            // The platform's answer is a success in form, so the till has to notice the bad price
            // in the body itself.
            options["status"] = 200;
            options["body"] = {{"unit_price", "free"}, {"price_rule", nullptr}};
            QVERIFY(m_till->platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/industry/pricing/quote/"),
                                                QStringLiteral("status"), options));
            CheckoutPage *page = m_till->openTill();
            QVERIFY(page->till().add(addProduct(session(), Json::object())));
            QTest::mouseClick(page->cartPanel()->payment()->applyPricesButton(), Qt::LeftButton);
            QTRY_COMPARE(till_probe::messages(page), QStringList{text});
            // The line keeps its catalogue price of 100 when the approved one cannot be read.
            QCOMPARE(page->till().cart().find(QStringLiteral("test-product"))->price, Decimal(100));
            // The error must also end the work in progress, or the till would stay locked after
            // the message.
            QTRY_VERIFY(!page->till().recording());
            QVERIFY(!session().checkoutBusy());
        }
    }

    void layoutFollowsTheWidth_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("body");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("compactHeader");
        // The page's own width decides between tabs and two sides, and the header has a limit of
        // its own. The three rows show that the two can differ: at 750 there are tabs with the
        // full header.
        QTest::newRow("counter screen") << 1280 << 1280 << true << false;
        QTest::newRow("narrow window") << 740 << 740 << false << true;
        // a window wide enough for the full header whose page body gets exactly 750
        QTest::newRow("body of exactly 750") << 900 << 750 << false << false;
    }
    void layoutFollowsTheWidth()
    {
        QFETCH(int, window);
        QFETCH(int, body);
        QFETCH(bool, wide);
        QFETCH(bool, compactHeader);
        CheckoutPage *page = m_till->openTill(std::nullopt, QSize(window, 700));
        // The window is opened first and the page then held to the width of its row, which is how
        // a page of 750 comes about in a window of 900.
        page->setFixedWidth(body);
        QTRY_COMPARE(page->width(), body);
        QCOMPARE(page->isWide(), wide);
        QCOMPARE(page->browseTab()->isVisible(), !wide);
        // The first tool button in the catalogue is taken for the switch that a compact header
        // shows in place of the scan field.
        const auto *toggle = page->catalogue()->findChild<QToolButton *>();
        QCOMPARE(toggle->isVisible(), compactHeader);
        QCOMPARE(page->catalogue()->scanField()->isVisible(), !compactHeader);
        // In tabs one side is visible at a time, the catalogue first. The review button leads to
        // the cart even while that is empty.
        if (!wide) {
            QVERIFY(page->catalogue()->isVisible() && !page->cartPanel()->isVisible());
            QCOMPARE(page->reviewButton()->text(), QStringLiteral("Cart is empty · Add a product"));
            QTest::mouseClick(page->reviewButton(), Qt::LeftButton);
            QVERIFY(!page->catalogue()->isVisible() && page->cartPanel()->isVisible());
        } else {
            QCOMPARE(page->cartPanel()->width(), CheckoutPage::CartPanelWidth);
        }
    }

    void shrinkingTheWindowTurnsTheTillIntoTabs()
    {
        CheckoutPage *page = m_till->openTill(std::nullopt, QSize(1280, 720));
        // A line in the cart matters here: its card and buttons add to the width that the sale
        // side asks for.
        QVERIFY(page->till().add(m_till->stockedGoods()));
        QVERIFY(page->isWide());
        // the sale side must not hold the window wider than the width of the tabs
        page->window()->resize(700, 700);
        // A window cannot shrink below the minimum width of its contents, so reaching 700 shows
        // that neither side holds it open.
        QTRY_COMPARE(page->window()->width(), 700);
        QTRY_VERIFY(!page->isWide());
        QVERIFY(page->cartTab()->isVisible());
        page->window()->resize(1280, 720);
        QTRY_VERIFY(page->isWide());
        // Changing the layout twice must leave the cart as it was.
        QCOMPARE(page->till().cart().size(), 1);
    }

    void scanFieldAddsByCodeAndSaysWhat()
    {
        CheckoutPage *page = m_till->openTill();
        const Json goods = m_till->stockedGoods();
        // F2 brings the scan field the focus from anywhere on the page. The code is then typed and
        // ended with Return.
        QTest::keyClick(page, Qt::Key_F2);
        QVERIFY(page->catalogue()->scanField()->hasFocus());
        QTest::keyClicks(page->catalogue()->scanField(), json::textAt(goods, "barcode"));
        QTest::keyClick(page->catalogue()->scanField(), Qt::Key_Return);
        QCOMPARE(page->catalogue()->hintText(),
                 QStringLiteral("Added ") + json::textAt(goods, "display_name") + QStringLiteral(" · Quantity 1"));
        QVERIFY(page->catalogue()->scanField()->text().isEmpty());
        // The message below quotes 0000 alone, so this also fails if the field still held the
        // first code.
        QTest::keyClicks(page->catalogue()->scanField(), QStringLiteral("0000"));
        QTest::keyClick(page->catalogue()->scanField(), Qt::Key_Return);
        QCOMPARE(page->catalogue()->hintText(),
                 QStringLiteral("No active product matches \"0000\". Check its barcode in Products."));
        // The unknown code added nothing, and the first one is still there.
        QCOMPARE(page->till().cart().size(), 1);
    }

    void everyControlIsNamedAsItReads()
    {
        // Modules and the split payment are switched on so that their buttons and fields are on
        // the page and get checked too.
        QVERIFY(m_till->useModules({QStringLiteral("pricing"), QStringLiteral("loyalty"), QStringLiteral("returnables")}));
        CheckoutPage *page = m_till->openTill();
        QVERIFY(page->till().add(m_till->stockedGoods()));
        page->cartPanel()->payment()->splitSwitch()->setChecked(true);
        // A button with text must have a spoken name that begins with that text; one with just an
        // icon must at least have a name.
        for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
            if (qobject_cast<QLineEdit *>(button->parentWidget()))
                continue;  // a field's own clear and search marks
            // The visible text without the "&&" that shows one ampersand.
            const QString text = QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
            // A line's buttons add their product to the name ("Edit price of ...").
            if (!text.isEmpty())
                QVERIFY2(button->accessibleName().startsWith(text), qPrintable(button->accessibleName()));
            else
                QVERIFY2(!button->accessibleName().isEmpty(), button->metaObject()->className());
        }
        // A field can be named by a label that has it as its buddy. The label knows its field but
        // not the other way round, so the pairs are collected first.
        QHash<QWidget *, QString> labelled;
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (label->buddy())
                labelled.insert(label->buddy(), label->text());
        }
        for (QWidget *field : page->findChildren<QWidget *>()) {
            if (!qobject_cast<QLineEdit *>(field) && !qobject_cast<QComboBox *>(field))
                continue;
            if (qobject_cast<QComboBox *>(field->parentWidget()))
                continue;  // a choice's own editor
            // The label comes first, then the placeholder of a line edit. A choice has no
            // placeholder to fall back on, so without a label it fails here.
            const QString shown = labelled.contains(field) ? labelled.value(field)
                : qobject_cast<QLineEdit *>(field)         ? static_cast<QLineEdit *>(field)->placeholderText()
                                                            : QString();
            QVERIFY2(!shown.isEmpty(), qPrintable(field->accessibleName()));
            QCOMPARE(field->accessibleName(), shown);
        }
    }

    void openShiftPostsAndTheRefreshFindsIt()
    {
        CheckoutPage *page = m_till->openTill();
        // The test needs a session without a shift, since the button is offered to open one.
        QVERIFY(!session().shift());
        QPushButton *open = page->cartPanel()->openShiftButton();
        QVERIFY(open->isVisible());
        QVERIFY(!page->cartPanel()->completeButton()->isEnabled());
        QTest::mouseClick(open, Qt::LeftButton);
        // Waits for the shift to turn up in the Session, not just for the request to go out.
        QTRY_VERIFY(session().shift().has_value());
        QTRY_VERIFY(!open->isVisible());
        // The button that had the focus is gone: the next input is the first scan.
        QTRY_COMPARE(QApplication::focusWidget(), page->catalogue()->scanField());
        const Json posted = m_till->platform().requests(QStringLiteral("/api/shifts/"));
        bool found = false;
        for (const Json &entry : posted) {
            // Other requests to the same address are passed over. The whole body is compared, so a
            // field too many fails as well as a wrong one; if there were several posts, the last
            // would decide.
            if (json::textAt(entry, "method") == QLatin1String("POST"))
                found = json::toText(json::at(entry, "body"))
                    == json::toText(Json{{"branch", json::toStd(*session().branch())}, {"opening_cash", "0"}});
        }
        QVERIFY(found);
    }

    void branchAndTillChoicesSetTheSession()
    {
        CheckoutPage *page = m_till->openTill();
        QComboBox *branch = page->cartPanel()->branchChoice();
        // Exactly two branches are needed, because 1 minus the current index is used below to name
        // the other one: 0 gives 1, and 1 gives 0.
        QCOMPARE(branch->count(), 2);
        QCOMPARE(branch->currentData().toString(), *session().branch());
        const QString other = branch->itemData(1 - branch->currentIndex()).toString();
        QVERIFY(page->till().add(m_till->stockedGoods()));
        // Made after the product was added, so that it counts the branch change alone, which must
        // be announced once.
        QSignalSpy changes(&session(), &Session::changed);
        Q_EMIT branch->activated(1 - branch->currentIndex());
        QCOMPARE(session().branch().value_or(QString()), other);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(page->till().cart().size(), 1);  // the cart stays as it was
        QComboBox *device = page->cartPanel()->deviceChoice();
        // The last entry is chosen and its data must become the Session's device.
        Q_EMIT device->activated(device->count() - 1);
        QCOMPARE(session().device().value_or(QString()), device->itemData(device->count() - 1).toString());
    }

    // The containers desk is offered by the business's modules, in every one of its branches:
    // which branches lend containers is for the desk itself to say.
    void containersButtonFollowsTheBusinessModules_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("business");
        QTest::addColumn<bool>("branchRunsReturnables");
        QTest::addColumn<bool>("shown");
        const QString cashier = QString::fromLatin1(StandinPlatform::cashierUsername);
        const QString cashierPassword = QString::fromLatin1(StandinPlatform::cashierPassword);
        const QString shop = QString::fromLatin1(StandinPlatform::sampleShopName);
        // The first two rows differ in the branch alone and expect the same answer; the third
        // changes the business, and with it the answer.
        QTest::newRow("shop, branch lending containers") << cashier << cashierPassword << shop << true << true;
        QTest::newRow("shop, branch without containers") << cashier << cashierPassword << shop << false << true;
        QTest::newRow("cafe without the module") << QString::fromLatin1(StandinPlatform::adminUsername)
                                                 << QString::fromLatin1(StandinPlatform::adminPassword)
                                                 << QString::fromLatin1(StandinPlatform::cafeName) << false << false;
    }
    void containersButtonFollowsTheBusinessModules()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, business);
        QFETCH(bool, branchRunsReturnables);
        QFETCH(bool, shown);
        m_till.reset();  // one fixture at a time: each installs the platform services
        // Set before the start, so cleanup() drops this fixture even when signing in fails. The
        // next function then gets the usual user again.
        m_ownFixture = true;
        m_till = std::make_unique<TillFixture>();
        QVERIFY2(m_till->start(username, password, business), qPrintable(m_till->failure()));
        const QString returnables = QStringLiteral("returnables");
        QCOMPARE(session().modules().contains(returnables), shown);
        QString branch;
        // Looks for a branch that has the module or lacks it, as the row asks. The platform's
        // sample data decides which one that is.
        for (const auto &[id, modules] : session().branchModules().items()) {
            const bool runs =
                std::find(modules.begin(), modules.end(), Json(json::toStd(returnables))) != modules.end();
            if (runs == branchRunsReturnables)
                branch = QString::fromStdString(id);
        }
        // Without such a branch the row would prove nothing.
        QVERIFY(!branch.isEmpty());
        CheckoutPage *page = m_till->openTill();
        QComboBox *branches = page->cartPanel()->branchChoice();
        Q_EMIT branches->activated(branches->findData(branch));
        QCOMPARE(session().branch().value_or(QString()), branch);
        // In the second row the branch lacks the module and the button must still be there.
        QCOMPARE(page->cartPanel()->returnablesButton()->isVisible(), shown);
    }

    void containersOpenOverTheTillAndComeBack()
    {
        CheckoutPage *page = m_till->openTill();
        QVERIFY(page->till().add(m_till->stockedGoods()));
        QTest::mouseClick(page->cartPanel()->returnablesButton(), Qt::LeftButton);
        QVERIFY(page->showsReturnables());
        // The first label found on the page is taken to be its title.
        QVERIFY(page->returnablesPage()->findChild<QLabel *>()->text() == QLatin1String(ReturnablesTillPage::kTitle));
        QTest::mouseClick(page->returnablesPage()->backButton(), Qt::LeftButton);
        QVERIFY(!page->showsReturnables());
        // The till stayed behind the containers page with its cart, and was not opened anew.
        QCOMPARE(page->till().cart().size(), 1);
    }

    void approvedPricesAskForGoodsLinesOnly()
    {
        QVERIFY(m_till->useModules({QStringLiteral("pricing")}));
        CheckoutPage *page = m_till->openTill();
        const Json service = m_till->productOfKind(QStringLiteral("service"));
        // Two different goods beside the service: one will reach a quantity with a lower price,
        // the other stays at one.
        const Json bulk = m_till->stockedGoods(1, std::nullopt, 0);
        const Json single = m_till->stockedGoods(1, std::nullopt, 1);
        QVERIFY(page->till().add(service) && page->till().add(bulk) && page->till().add(single));
        LineEditDialog *dialog = openLineDialog(page, json::textAt(bulk, "id"));
        // The price field's own text is entered again, so just the quantity changes.
        applyLine(dialog, QStringLiteral("12"), dialog->priceField()->text());
        // Forgets the requests made so far, so that the count below starts with the click.
        m_till->platform().clearRequests();
        QTest::mouseClick(page->cartPanel()->payment()->applyPricesButton(), Qt::LeftButton);
        QTRY_COMPARE(till_probe::messages(page),
                     QStringList{QStringLiteral("Approved prices refreshed for this customer and quantities.")});
        // One request for each of the two goods lines and none for the service.
        QCOMPARE(m_till->platform().requests(QStringLiteral("/api/industry/pricing/quote/")).size(), 2u);
        const Decimal catalogue = Decimal::fromJson(json::at(bulk, "selling_price"));
        const CartLine *bulkLine = page->till().cart().find(json::textAt(bulk, "id"));
        // Twelve of them get 5% off, rounded to cents: a catalogue price of 150 would become
        // 142.50.
        QCOMPARE(bulkLine->price, (catalogue * Decimal::parse("0.95")).rounded(2));
        // A line whose price came from a rule keeps that rule; the single item got none, so its
        // field stays null.
        QVERIFY(bulkLine->priceRule.is_object());
        QVERIFY(page->till().cart().find(json::textAt(single, "id"))->priceRule.is_null());
        QCOMPARE(page->till().cart().find(json::textAt(service, "id"))->price,
                 Decimal::fromJson(json::at(service, "selling_price")));
        QVERIFY(!session().checkoutBusy());
    }

    void serviceStaffIsChosenOnTheLine()
    {
        const QString branch = *session().branch();
        // The person is added in the Session's branch before the till opens, so that there is
        // someone to choose. 201 says that the record was created.
        QCOMPARE(m_till->cloud("POST", QStringLiteral("/api/staff/"), {{"name", "Wanjiku"}, {"branch", json::toStd(branch)}}).status,
                 201);
        CheckoutPage *page = m_till->openTill();
        const Json service = m_till->productOfKind(QStringLiteral("service"));
        QVERIFY(page->till().add(service));
        QToolButton *staff = till_probe::line(page, json::textAt(service, "id"))->staffButton();
        QVERIFY(staff && staff->isEnabled());
        QCOMPARE(staff->toolTip(), QStringLiteral("Assign service staff"));
        QTest::mouseClick(staff, Qt::LeftButton);
        ServiceStaffDialog *dialog = nullptr;
        // The dialog does not have to be there right after the click, so the search is repeated
        // until it finds one. The assignment inside the condition keeps what was found.
        QTRY_VERIFY((dialog = page->findChild<ServiceStaffDialog *>()) != nullptr);
        QPushButton *wanjiku = nullptr;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Wanjiku"))
                wanjiku = button;
        }
        QVERIFY(wanjiku);
        QTest::mouseClick(wanjiku, Qt::LeftButton);
        // The card is looked up again at each try, as a changed line may get a new one. The name
        // on the card and the person kept on the line are checked separately.
        QTRY_VERIFY(till_probe::line(page, json::textAt(service, "id"))->subtitle().endsWith(QStringLiteral(" · Wanjiku")));
        QVERIFY(page->till().cart().find(json::textAt(service, "id"))->performedBy.has_value());
    }

    void tillCountsItselfWhileOpen()
    {
        // Compared with the count before, so the test does not depend on its starting value.
        const int before = session().openCheckouts();
        m_till->openTill();
        QCOMPARE(session().openCheckouts(), before + 1);
        m_till->closeTill();
        QCOMPARE(session().openCheckouts(), before);
        // Opened a second time to show that closing leaves nothing behind: the count goes up by
        // one again, not by two.
        m_till->openTill();
        QCOMPARE(session().openCheckouts(), before + 1);
    }

    // The till inside the workspace at a counter screen and a smaller window, with a sample
    // cart. Set TAVOLY_TILL_SHOTS to a folder to keep the pictures.
    void drawsASampleCartInTheWorkspace_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1280x720") << QSize(1280, 720) << true;
        QTest::newRow("900x700") << QSize(900, 700) << false;
    }
    void drawsASampleCartInTheWorkspace()
    {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        QVERIFY(m_till->openShift());
        // A shell of the test's own around the fixture's Session, in place of openTill(). It is
        // destroyed at the end of this function, before cleanup() may drop the Session it points
        // to.
        Shell shell(&session());
        followWorkspaceTheme(&shell);
        shell.resize(size);
        shell.show();
        shell.openPage(QStringLiteral("Checkout"));
        auto *page = qobject_cast<CheckoutPage *>(shell.workspace()->currentPage());
        QVERIFY(page);
        const Json first = m_till->stockedGoods(5, std::nullopt, 0);
        const Json second = m_till->stockedGoods(5, std::nullopt, 3);
        // The first product is added twice, which makes one line of two, and the second gives a
        // line of its own.
        QVERIFY(page->till().add(first) && page->till().add(first) && page->till().add(second));
        QTest::keyClicks(page->catalogue()->searchField(), QStringLiteral("jogoo"));
        page->cartPanel()->payment()->cashReceivedField()->setText(QStringLiteral("5000"));
        // Setting a text from code does not send textEdited, which Qt keeps for typing, so it is
        // sent by hand for the change to be worked out.
        Q_EMIT page->cartPanel()->payment()->cashReceivedField()->textEdited(QStringLiteral("5000"));
        QTRY_COMPARE(page->isWide(), wide);
        QVERIFY(page->cartPanel()->payment()->changeText().startsWith(QStringLiteral("Change: KES ")));
        // A short wait lets layout and painting finish before the picture is taken.
        QTest::qWait(50);
        const QImage shot = shell.grab().toImage();
        // The picture is in device pixels: on a screen with a ratio of 2 it is 2560x1440, which
        // divided by 2 gives the 1280x720 asked for.
        QCOMPARE(shot.size() / shot.devicePixelRatio(), size);
        // Without the variable no file is written and the test ends with the checks above.
        if (const QString folder = qEnvironmentVariable("TAVOLY_TILL_SHOTS"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            shot.save(QDir(folder).filePath(QStringLiteral("till-%1x%2.png").arg(size.width()).arg(size.height())));
            // In tabs the cart is hidden behind the catalogue, so it gets a second picture, such
            // as till-900x700-cart.png.
            if (!wide) {
                QTest::mouseClick(page->reviewButton(), Qt::LeftButton);
                QTest::qWait(50);
                shell.grab().save(QDir(folder).filePath(QStringLiteral("till-%1x%2-cart.png").arg(size.width()).arg(size.height())));
            }
        }
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it for its
// signals and slots to be built.
QTEST_MAIN(CheckoutPageTest)
#include "tst_checkout_page.moc"
