#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "gui/kit/wheel_guard.h"

// A closed choice the pointer passes over while the panel scrolls keeps its value: a cashier
// scrolling the till once changed "Bank" to "M-Pesa" this way.
class WheelGuardTest : public QObject {
    Q_OBJECT

    // Turns the wheel over the widget; answers whether the widget took the turn.
    static bool turnWheel(QWidget *over)
    {
        const QPointF centre = QRectF(over->rect()).center();
        QWheelEvent wheel(centre, over->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
        return wheel.isAccepted();
    }

private Q_SLOTS:
    void initTestCase() { installWheelGuard(QCoreApplication::instance()); }

    void choiceTakesTheWheelOnlyWithFocus()
    {
        QScrollArea scroll;
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *field = new QLineEdit(content);
        column->addWidget(field);
        auto *choice = new QComboBox(content);
        choice->addItems({QStringLiteral("Cash"), QStringLiteral("Bank"), QStringLiteral("M-Pesa")});
        choice->setCurrentIndex(1);
        column->addWidget(choice);
        column->addSpacing(2000);
        scroll.setWidget(content);
        scroll.resize(300, 200);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        field->setFocus(Qt::OtherFocusReason);
        QCOMPARE(choice->focusPolicy(), Qt::StrongFocus);

        // The cashier types elsewhere and scrolls over the closed choice: the turn is left to
        // the panel that holds it.
        QVERIFY(!turnWheel(choice));
        QCOMPARE(choice->currentText(), QStringLiteral("Bank"));
        QVERIFY2(!choice->hasFocus(), "the wheel gives no focus");

        choice->setFocus(Qt::TabFocusReason);
        QVERIFY(turnWheel(choice));
        QCOMPARE(choice->currentText(), QStringLiteral("M-Pesa"));
    }
};

QTEST_MAIN(WheelGuardTest)
#include "tst_wheel_guard.moc"
