#include <QScrollBar>
#include <QTest>

#include <limits>

#include "gui/kit/virtual_card_list.h"

namespace {

// A card as tall as its row says, whatever the list estimated.
class Card : public QWidget {
public:
    Card(int row, int height) : m_height(height) { setObjectName(QString::number(row)); }
    QSize sizeHint() const override { return {100, m_height}; }

private:
    int m_height;
};

}  // namespace

// The list of cards that builds only the rows in view: the rows' places stay right when cards
// differ from their estimates, when the list is refilled and when its width changes.
class VirtualCardListTest : public QObject {
    Q_OBJECT

    // Cards in view, top to bottom, each below the one before it and none outside the viewport.
    static bool cardsInOrder(const VirtualCardList &list, QString *why)
    {
        int previousBottom = std::numeric_limits<int>::min();
        int previousRow = -1;
        for (int row = 0; row < list.rowCount(); ++row) {
            QWidget *card = list.cardAt(row);
            if (!card)
                continue;
            const QRect place = card->geometry();
            if (previousRow >= 0 && row != previousRow + 1) {
                *why = QStringLiteral("row %1 is built but row %2 is not").arg(row).arg(previousRow + 1);
                return false;
            }
            if (place.top() < previousBottom) {
                *why = QStringLiteral("row %1 at %2 overlaps the row above, which ends at %3")
                           .arg(row)
                           .arg(place.top())
                           .arg(previousBottom);
                return false;
            }
            if (place.bottom() < 0 || place.top() > list.viewport()->height()) {
                *why = QStringLiteral("row %1 is built out of view at %2").arg(row).arg(place.top());
                return false;
            }
            previousBottom = place.bottom() + 1;
            previousRow = row;
        }
        return true;
    }

private Q_SLOTS:
    void cardsInViewTakeTheirOwnHeight_data()
    {
        QTest::addColumn<int>("estimate");
        QTest::addColumn<int>("real");
        QTest::newRow("taller than estimated") << 40 << 130;
        QTest::newRow("shorter than estimated") << 130 << 40;
        QTest::newRow("as estimated") << 80 << 80;
    }
    void cardsInViewTakeTheirOwnHeight()
    {
        QFETCH(int, estimate);
        QFETCH(int, real);
        VirtualCardList list;
        list.resize(400, 600);
        list.show();
        int built = 0;
        list.setRows(
            20000,
            [&](int row) {
                ++built;
                return new Card(row, real);
            },
            [&](int, int) { return estimate; });
        QString why;
        QVERIFY2(cardsInOrder(list, &why), qPrintable(why));
        QVERIFY(list.cardAt(0));
        // Only what the viewport shows is built, however many rows there are.
        QVERIFY2(list.liveCards() <= 600 / qMin(estimate, real) + 2, qPrintable(QString::number(list.liveCards())));
        QVERIFY(built < 100);

        // The last row can be reached and shows whole, below the row before it.
        list.scrollToRow(19999);
        QVERIFY(list.cardAt(19999));
        QVERIFY(!list.cardAt(0));
        QVERIFY2(cardsInOrder(list, &why), qPrintable(why));
        QVERIFY(list.cardAt(19999)->geometry().bottom() < list.viewport()->height());
        QCOMPARE(list.cardAt(19999)->height(), real);

        // Scrolled back a page at a time, rows keep meeting without gaps or overlaps.
        QScrollBar *bar = list.verticalScrollBar();
        for (int page = 0; page < 5; ++page) {
            bar->setValue(bar->value() - bar->pageStep());
            QVERIFY2(cardsInOrder(list, &why), qPrintable(why));
        }
    }

    void refilledListKeepsItsPlace()
    {
        VirtualCardList list;
        list.resize(400, 600);
        list.show();
        const auto make = [](int row) { return new Card(row, 60); };
        const auto estimate = [](int, int) { return 60; };
        list.setRows(1000, make, estimate);
        list.scrollToRow(500);
        QVERIFY(list.cardAt(500));
        // A reload with the same rows (a status changed, say) leaves the reader where they were.
        list.setRows(1000, make, estimate);
        QVERIFY(list.cardAt(500));
        QString why;
        QVERIFY2(cardsInOrder(list, &why), qPrintable(why));
        // Fewer rows: the place is kept within the new end.
        list.setRows(10, make, estimate);
        QVERIFY(list.cardAt(9));
        QVERIFY2(cardsInOrder(list, &why), qPrintable(why));
        list.setRows(0, make, estimate);
        QCOMPARE(list.liveCards(), 0);
    }

    // Rows that change on every keystroke refill the cards in view: no card is built again
    // unless its filler refuses it, the cards show their new rows, and a filled card that needs
    // another height moves the rows below it.
    void cardsInViewAreFilledWithTheirNewRows()
    {
        VirtualCardList list;
        list.resize(400, 600);
        list.show();
        int built = 0;
        const auto make = [&built](int row) {
            ++built;
            return new Card(row, 60);
        };
        const auto estimate = [](int, int) { return 60; };
        list.setRows(1000, make, estimate);
        QList<QWidget *> before;
        for (int row = 0; list.cardAt(row); ++row)
            before.append(list.cardAt(row));
        QVERIFY(before.size() > 3);

        built = 0;
        QList<int> filled;
        const auto fill = [&filled](QWidget *card, int row) {
            if (row == 2)
                return false;  // built for another shape
            card->setObjectName(QStringLiteral("filled %1").arg(row));
            filled.append(row);
            return true;
        };
        list.setRows(500, make, estimate, fill);
        QCOMPARE(built, 1);
        QCOMPARE(filled.size(), before.size() - 1);
        for (int row = 0; row < int(before.size()); ++row) {
            QWidget *card = list.cardAt(row);
            QVERIFY(card);
            QCOMPARE(card == before[row], row != 2);
            QCOMPARE(card->objectName(), row == 2 ? QStringLiteral("2") : QStringLiteral("filled %1").arg(row));
        }
        QString why;
        QVERIFY2(cardsInOrder(list, &why), qPrintable(why));

        // Fewer rows than cards in view: the cards past the end go.
        list.setRows(2, make, estimate, fill);
        QCOMPARE(list.liveCards(), 2);
        QVERIFY(!list.cardAt(2));
    }

    void newWidthMeasuresRowsAgain()
    {
        VirtualCardList list;
        list.resize(800, 600);
        list.show();
        // Narrow cards wrap: a row's height depends on the width.
        const auto height = [](int width) { return width < 500 ? 200 : 50; };
        list.setRows(
            500, [&](int row) { return new Card(row, height(list.viewport()->width())); },
            [&](int, int width) { return height(width); });
        const int wide = list.verticalScrollBar()->maximum();
        list.resize(400, 600);
        QTRY_VERIFY(list.verticalScrollBar()->maximum() > 3 * wide);
        QCOMPARE(list.cardAt(0)->height(), 200);
        QString why;
        QVERIFY2(cardsInOrder(list, &why), qPrintable(why));
    }
};

QTEST_MAIN(VirtualCardListTest)
#include "tst_virtual_card_list.moc"
