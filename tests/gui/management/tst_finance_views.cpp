#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "base/management/finance_geometry.h"
#include "gui/management/finance_width_switch.h"

// The recent-sales and low-stock bodies switch between a table and stacked entries at 640 px,
// building the table only when a width first asks for it and each view once.
class FinanceViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableFrom640AndEachViewBuiltOnce_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        QTest::newRow("700: table") << 700 << QStringLiteral("table");
        QTest::newRow("640: table") << 640 << QStringLiteral("table");
        QTest::newRow("639: entries") << 639 << QStringLiteral("entries");
        QTest::newRow("600: entries") << 600 << QStringLiteral("entries");
    }
    void tableFrom640AndEachViewBuiltOnce()
    {
        QFETCH(int, width);
        QFETCH(QString, shown);
        QHash<QString, int> builds;
        const auto make = [&builds](const QString &name, int height) {
            return [&builds, name, height] {
                ++builds[name];
                auto *view = new QLabel(name);
                view->setObjectName(name);
                view->setFixedHeight(height);
                return static_cast<QWidget *>(view);
            };
        };
        QWidget frame;
        auto *column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 0, 0, 0);
        auto *views = new FinanceWidthSwitch(make(QStringLiteral("table"), 80), make(QStringLiteral("entries"), 300),
                                             finance_geometry::TableFrom);
        column->addWidget(views);
        column->addStretch(1);
        frame.resize(width, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QTRY_VERIFY(views->findChild<QWidget *>(shown) && views->findChild<QWidget *>(shown)->isVisible());
        // The switch is as tall as the view it shows.
        QCOMPARE(views->height(), shown == QLatin1String("table") ? 80 : 300);
        const QString other = shown == QLatin1String("table") ? QStringLiteral("entries") : QStringLiteral("table");
        if (shown == QLatin1String("entries"))
            QCOMPARE(builds.value(QStringLiteral("table")), 0);

        // Across the threshold and back: the other view is built once, then both are reused.
        const int across = shown == QLatin1String("table") ? 600 : 700;
        frame.resize(across, 600);
        QTRY_VERIFY(views->findChild<QWidget *>(other) && views->findChild<QWidget *>(other)->isVisible());
        QVERIFY(!views->findChild<QWidget *>(shown)->isVisible());
        frame.resize(width, 600);
        QTRY_VERIFY(views->findChild<QWidget *>(shown)->isVisible());
        QCOMPARE(builds.value(QStringLiteral("table")), 1);
        QCOMPARE(builds.value(QStringLiteral("entries")), 1);
    }
};

QTEST_MAIN(FinanceViewsTest)
#include "tst_finance_views.moc"
