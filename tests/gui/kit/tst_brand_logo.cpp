/*
 * Checks where bundled assets are looked up, how the logo takes its size from a height, how the
 * header treats its texts, and how a themed widget tree reacts to mode, accent and desktop
 * changes. The asset folder, the workspace appearance and the desktop scheme override are shared
 * by the whole process. A test that changes one of them therefore clears its change before it
 * ends, so that the next test does not start from it.
 */
#include <QAccessible>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "gui/kit/apply_theme.h"
#include "base/util/assets.h"
#include "gui/kit/brand_logo.h"
#include "gui/kit/desktop_color_scheme.h"
#include "gui/kit/executive_header.h"
#include "gui/kit/tavoly_brand.h"
#include "base/session/workspace_appearance.h"

class BrandLogoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void assetsComeFromTheBundleUnlessSet()
    {
        QVERIFY2(QFileInfo::exists(Assets::brandLogo()), qPrintable(Assets::brandLogo()));
        QVERIFY(QFileInfo::exists(Assets::font("DejaVuSans.ttf")));

        // The folder is empty, so the comparison below shows that an image path is joined from
        // folder and name without checking that the file exists.
        QTemporaryDir elsewhere;
        Assets::setFolder(elsewhere.path());
        QCOMPARE(Assets::image("x.png"), elsewhere.path() + QStringLiteral("/images/x.png"));
        // A null folder brings the bundled assets back. Without this, later lookups would point
        // into a temporary folder that is deleted when this test returns.
        Assets::setFolder(QString());
        QVERIFY(QFileInfo::exists(Assets::brandLogo()));
    }

    void logoFitsHeightKeepingProportions_data()
    {
        QTest::addColumn<int>("height");
        for (int height : {48, 64, 68, 70})
            QTest::newRow(qPrintable(QString::number(height))) << height;
    }
    void logoFitsHeightKeepingProportions()
    {
        QFETCH(int, height);
        const qreal ratio = BrandLogo::aspectRatio();
        QVERIFY(ratio > 1);
        BrandLogo logo(height);
        QCOMPARE(logo.height(), height);
        // The width is rounded up to whole pixels: with a ratio of 1.51, a height of 48 gives
        // 72.48 and so 73.
        QCOMPARE(logo.width(), qCeil(height * ratio));
        QCOMPARE(logo.accessibleName(), QStringLiteral("TAVOLY POS"));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&logo);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Graphic);

        const QImage picture = BrandLogo::render(height);
        QCOMPARE(picture.height(), height);
        QVERIFY(picture.pixelColor(picture.width() / 8, height / 2).alpha() > 0);  // the mark
    }

    void headerShowsItsThreeTexts()
    {
        ExecutiveHeader header("TAVOLY • BUSINESS INTELLIGENCE", "Make it your workspace",
                               "Choose <b>bold</b> accent & widgets.");
        const QList<QLabel *> texts = header.findChildren<QLabel *>();
        QStringList names;
        for (QLabel *text : texts)
            names << text->accessibleName();
        // Comparing the whole list also catches an extra label or a changed order. The accessible
        // names hold the plain words, while the displayed text checked below is escaped.
        QCOMPARE(names, (QStringList{"TAVOLY • BUSINESS INTELLIGENCE", "Make it your workspace",
                                     "Choose <b>bold</b> accent & widgets."}));
        // Texts are shown as written, never read as markup.
        QVERIFY(texts.last()->text().contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt;")));
    }

    void workspaceThemeFollowsModeAccentAndDesktop()
    {
        QWidget root;
        auto *signIn = new QWidget(&root);
        applyTheme(signIn, TavolyBrand::theme());
        // Pretends the desktop is light, so the result does not depend on the machine running the
        // test.
        DesktopColorScheme::instance().setOverride(false);
        followWorkspaceTheme(&root);
        QCOMPARE(themeOf(&root).brightness, Brightness::Light);

        QCoro::waitFor(workspaceAppearance().setMode(DisplayMode::Dark));  // no store: not kept
        QCOMPARE(themeOf(&root).brightness, Brightness::Dark);

        workspaceAppearance().usePresentation(Json{{"accent", "#C2185B"}});
        QCOMPARE(themeOf(&root).scheme.primary.rgba(), QRgb(0xFFC2185B));

        // In System mode the desktop decides: the override is still false, which gives Light, and
        // setting it to true must switch the root to Dark without another call on the appearance.
        QCoro::waitFor(workspaceAppearance().setMode(DisplayMode::System));
        QCOMPARE(themeOf(&root).brightness, Brightness::Light);
        DesktopColorScheme::instance().setOverride(true);
        QCOMPARE(themeOf(&root).brightness, Brightness::Dark);

        // The sign-in view keeps the brand theme in every mode.
        QCOMPARE(themeOf(signIn).pageBackground.rgba(), QRgb(TavolyBrand::Mist));
        QCOMPARE(signIn->palette().color(QPalette::Window).rgba(), QRgb(TavolyBrand::Mist));

        // Both objects outlive the root widget, so the accent and the override are cleared here.
        workspaceAppearance().usePresentation(Json());
        DesktopColorScheme::instance().setOverride(std::nullopt);
    }
};

QTEST_MAIN(BrandLogoTest)
#include "tst_brand_logo.moc"
