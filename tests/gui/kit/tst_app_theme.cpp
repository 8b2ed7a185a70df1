/*
 * Checks the application's colours and shapes at three levels: the brand and executive themes as
 * plain values, the colour scheme derived from a seed colour together with the hue, chroma and
 * lightness conversion it is measured by, and finally themes applied to live widgets. Most checks
 * are table-driven: a function ending in _data fills the rows, and Qt Test runs the function of
 * the same name once per row, where QFETCH reads the columns by name. The last two tests build
 * widgets without showing them and look at palettes, style sheets and themeOf().
 */
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <cmath>

#include "gui/kit/app_theme.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/tavoly_brand.h"
#include "gui/records/sheet_dialog.h"

namespace {

// Takes 0xAARRGGBB. fromRgba() keeps the alpha byte, whereas the QColor constructor for a QRgb
// ignores it and would make the card shadow opaque.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// The shorter way round the colour circle, in degrees from 0 to 180. For 350 and 10 the plain
// difference is 340, so the result is 360 - 340 = 20.
double hueDistance(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

}  // namespace

// Each test builds its own themes and widgets, so there is no shared state and the order of the
// tests does not matter.
class AppThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row for each colour role, so a wrong colour is reported under its own name and the other
    // roles are still checked.
    void brandThemeUsesBrandColours_data()
    {
        QTest::addColumn<QColor>("actual");
        QTest::addColumn<QColor>("expected");
        const AppTheme brand = TavolyBrand::theme();
        QTest::newRow("primary deep teal") << brand.scheme.primary << argb(0xFF007E79);
        QTest::newRow("on primary white") << brand.scheme.onPrimary << argb(0xFFFFFFFF);
        QTest::newRow("secondary navy") << brand.scheme.secondary << argb(0xFF102A43);
        QTest::newRow("tertiary amber") << brand.scheme.tertiary << argb(0xFFFFB547);
        QTest::newRow("surface white") << brand.scheme.surface << argb(0xFFFFFFFF);
        QTest::newRow("on surface navy") << brand.scheme.onSurface << argb(0xFF102A43);
        QTest::newRow("outline") << brand.scheme.outline << argb(0xFFBCCDD8);
        QTest::newRow("text navy") << brand.text << argb(0xFF102A43);
        QTest::newRow("page mist") << brand.pageBackground << argb(0xFFF5F8FA);
        QTest::newRow("top bar white") << brand.topBarBackground << argb(0xFFFFFFFF);
        QTest::newRow("top bar navy text") << brand.topBarForeground << argb(0xFF102A43);
        QTest::newRow("card white") << brand.card.background << argb(0xFFFFFFFF);
        QTest::newRow("card border grey") << brand.card.border << argb(0xFFE3EBF0);
        // The one translucent colour in this table: the navy of the text with alpha 0x18, which is
        // 24 of 255 or about 9 %.
        QTest::newRow("card shadow") << brand.card.shadow << argb(0x18102A43);
        QTest::newRow("input mist") << brand.input.fill << argb(0xFFF5F8FA);
        QTest::newRow("input border") << brand.input.border << argb(0xFFD7E2EA);
        QTest::newRow("focused input teal") << brand.input.focusBorder << argb(0xFF00A6A0);
        QTest::newRow("message bar navy") << brand.messageBar.background << argb(0xFF102A43);
        QTest::newRow("table heading mint") << brand.table.heading << argb(0xFFE5F6F4);
        QTest::newRow("table heading text") << brand.table.headingText << argb(0xFF102A43);
        QTest::newRow("divider") << brand.divider << argb(0xFFE3EBF0);
    }
    void brandThemeUsesBrandColours()
    {
        QFETCH(QColor, actual);
        QFETCH(QColor, expected);
        // Compares 8-bit ARGB values. Comparing QColor objects directly would also take their
        // internal colour model and 16-bit components into account.
        QCOMPARE(actual.rgba(), expected.rgba());
    }

    // The brand's radii, 16 for cards and 12 for inputs, are its own; the executive theme is
    // checked further down with 20 and 14.
    void brandThemeShapes()
    {
        const AppTheme brand = TavolyBrand::theme();
        QCOMPARE(brand.brightness, Brightness::Light);
        QCOMPARE(brand.card.radius, 16);
        QCOMPARE(brand.card.elevation, 1);
        QCOMPARE(brand.input.radius, 12);
        QCOMPARE(brand.input.paddingHorizontal, 16);
        QCOMPARE(brand.input.paddingVertical, 18);
        QCOMPARE(brand.filledButton.textPixelSize, 15);
        QCOMPARE(brand.filledButton.weight, QFont::DemiBold);
        QCOMPARE(brand.messageBar.radius, 12);
    }

    // Four accents in two brightnesses make eight rows. The expected surface colours depend on the
    // brightness alone, so they have to be the same for each accent.
    void executiveThemeFixedColours_data()
    {
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<QColor>("surface");
        QTest::addColumn<QColor>("onSurface");
        QTest::addColumn<QColor>("page");
        QTest::addColumn<QColor>("inputFill");
        // Both arrays hold surface, text on surface, page and input fill, in the order of the last
        // four columns. Values are matched to columns by position, so the two orders must stay the
        // same.
        const QColor light[]
            = { argb(0xFFFFFFFF), argb(0xFF102A43), argb(0xFFF2F5FA), argb(0xFFF5F7FB) };
        const QColor dark[]
            = { argb(0xFF17283A), argb(0xFFE9F0F8), argb(0xFF0D1928), argb(0xFF112032) };
        // The grey has no hue of its own, so it shows that the fixed colours hold even for an
        // accent without one.
        for (QRgb accent : {0xFF007E87u, 0xFF00A1B2u, 0xFFC2185Bu, 0xFF808080u}) {
            // Gives names such as "#007e87", so a failing row is reported as "#007e87 light" or
            // "#007e87 dark".
            const QByteArray name = QColor::fromRgba(accent).name().toLatin1();
            QTest::newRow(name + " light") << argb(accent) << Brightness::Light << light[0]
                                           << light[1] << light[2] << light[3];
            QTest::newRow(name + " dark") << argb(accent) << Brightness::Dark << dark[0] << dark[1]
                                          << dark[2] << dark[3];
        }
    }
    void executiveThemeFixedColours()
    {
        QFETCH(QColor, accent);
        QFETCH(Brightness, brightness);
        QFETCH(QColor, surface);
        QFETCH(QColor, onSurface);
        QFETCH(QColor, page);
        QFETCH(QColor, inputFill);
        const AppTheme theme = executiveTheme(accent, brightness);
        QCOMPARE(theme.brightness, brightness);
        // Filled buttons take the accent itself.
        QCOMPARE(theme.scheme.primary.rgba(), accent.rgba());
        // Text on the accent is white in both brightnesses, even though the other text colours
        // change.
        QCOMPARE(theme.scheme.onPrimary.rgba(), argb(0xFFFFFFFF).rgba());
        QCOMPARE(theme.scheme.surface.rgba(), surface.rgba());
        QCOMPARE(theme.scheme.onSurface.rgba(), onSurface.rgba());
        // Text, card, top bar and table heading share the surface pair, so a change to one of them
        // alone fails here.
        QCOMPARE(theme.text.rgba(), onSurface.rgba());
        QCOMPARE(theme.card.background.rgba(), surface.rgba());
        QCOMPARE(theme.topBarBackground.rgba(), surface.rgba());
        QCOMPARE(theme.table.headingText.rgba(), onSurface.rgba());
        QCOMPARE(theme.pageBackground.rgba(), page.rgba());
        QCOMPARE(theme.input.fill.rgba(), inputFill.rgba());
        // The palette is what widgets actually receive: the page colour under Window and the
        // accent under Highlight. The live tests below read the Window colour to tell which theme
        // a widget has.
        QCOMPARE(theme.palette().color(QPalette::Window).rgba(), page.rgba());
        QCOMPARE(theme.palette().color(QPalette::Highlight).rgba(), accent.rgba());
    }

    // Focus rings, table headings, borders and message bars follow the scheme derived from the
    // accent, not the accent itself.
    void executiveThemeFollowsDerivedScheme_data()
    {
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<Brightness>("brightness");
        // Three accents in two brightnesses make six rows. An accent added here must differ from
        // its own derived primary, because the test checks that they are not equal.
        for (QRgb accent : {0xFF007E87u, 0xFF00A1B2u, 0xFFC2185Bu}) {
            const QByteArray name = QColor::fromRgba(accent).name().toLatin1();
            QTest::newRow(name + " light") << argb(accent) << Brightness::Light;
            QTest::newRow(name + " dark") << argb(accent) << Brightness::Dark;
        }
    }
    void executiveThemeFollowsDerivedScheme()
    {
        QFETCH(QColor, accent);
        QFETCH(Brightness, brightness);
        const AppTheme theme = executiveTheme(accent, brightness);
        // Built from the same accent and brightness as the theme, so the expected colours follow
        // the derivation and are not fixed here.
        const ColorScheme derived = ColorScheme::fromSeed(accent, brightness);
        QCOMPARE(theme.input.focusBorder.rgba(), derived.primary.rgba());
        // Without this, a theme using the accent itself would still pass for an accent that
        // happened to equal its derived primary.
        QVERIFY(theme.input.focusBorder.rgba() != accent.rgba());
        QCOMPARE(theme.input.border.rgba(), derived.outlineVariant.rgba());
        // rgb() leaves the alpha out, so the colour and its opacity are checked one after the
        // other. Here 0.40 × 255 = 102.
        QCOMPARE(theme.table.heading.rgb(), derived.primaryContainer.rgb());
        QCOMPARE(theme.table.heading.alpha(), 102);  // 40 %
        QCOMPARE(theme.card.border.rgb(), derived.outlineVariant.rgb());
        // 0.65 × 255 = 165.75, rounded to 166.
        QCOMPARE(theme.card.border.alpha(), 166);  // 65 %
        QCOMPARE(theme.divider.rgb(), derived.outlineVariant.rgb());
        // 0.70 × 255 = 178.5, rounded up to 179.
        QCOMPARE(theme.divider.alpha(), 179);  // 70 %
        QCOMPARE(theme.messageBar.background.rgba(), derived.inverseSurface.rgba());
        QCOMPARE(theme.messageBar.text.rgba(), derived.onInverseSurface.rgba());
        QCOMPARE(theme.card.radius, 20);
        QCOMPARE(theme.input.radius, 14);
        QCOMPARE(theme.filledButton.minimumHeight, 48);
        QCOMPARE(theme.outlinedButton.minimumHeight, 46);
    }

    // The derived scheme keeps the seed's hue and puts roles at tones that contrast with the
    // colours drawn on them: dark primaries are light and light primaries are dark.
    void schemeFromSeedKeepsHueAndContrast_data()
    {
        // The seeds are spread over the colour circle, and the amber is much lighter than the tone
        // expected of a light primary.
        QTest::addColumn<QColor>("seed");
        QTest::newRow("workspace default") << argb(0xFF007E87);
        QTest::newRow("brand teal") << argb(0xFF00A6A0);
        QTest::newRow("crimson") << argb(0xFFC2185B);
        QTest::newRow("amber") << argb(0xFFFFB547);
        QTest::newRow("blue") << argb(0xFF1565C0);
    }
    void schemeFromSeedKeepsHueAndContrast()
    {
        QFETCH(QColor, seed);
        // The hue of the seed is the reference; the derived colours may stray from it by less than
        // 8 degrees, measured the short way round.
        const double seedHue = tonal::lch(seed).hue;
        const ColorScheme light = ColorScheme::fromSeed(seed, Brightness::Light);
        const ColorScheme dark = ColorScheme::fromSeed(seed, Brightness::Dark);
        QVERIFY2(hueDistance(tonal::lch(light.primary).hue, seedHue) < 8,
                 qPrintable(light.primary.name()));
        QVERIFY2(hueDistance(tonal::lch(dark.primaryContainer).hue, seedHue) < 8,
                 qPrintable(dark.primaryContainer.name()));
        // Lightness runs from 0 for black to 100 for white, so the primary is fairly dark at 40 in
        // the light scheme and light at 80 in the dark one.
        QVERIFY(qAbs(tonal::lch(light.primary).lightness - 40) < 1);
        QVERIFY(qAbs(tonal::lch(dark.primary).lightness - 80) < 1);
        for (const ColorScheme *s : {&light, &dark}) {
            const double onPrimary
                = qAbs(tonal::lch(s->primary).lightness - tonal::lch(s->onPrimary).lightness);
            const double onSurface
                = qAbs(tonal::lch(s->surface).lightness - tonal::lch(s->onSurface).lightness);
            // White text at 100 on a primary at 40 would be 60 apart, so the limit of 59 leaves
            // one step for rounding to 8-bit colours. The surface limit of 79 is stricter, as it
            // concerns ordinary text.
            QVERIFY(onPrimary >= 59);
            QVERIFY(onSurface >= 79);
        }
        // QColor's own lightness, from 0 to 255, is a different scale from the one used above;
        // only the order of the two matters here.
        QVERIFY(light.surface.lightness() > dark.surface.lightness());
    }

    // Black and white have no hue, so the conversion has to cope with an arbitrary one, and pure
    // red lies on the edge of the sRGB range, where a small error could be cut off.
    void lchRoundTrips_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::newRow("black") << argb(0xFF000000);
        QTest::newRow("white") << argb(0xFFFFFFFF);
        QTest::newRow("navy") << argb(0xFF102A43);
        QTest::newRow("accent") << argb(0xFF007E87);
        QTest::newRow("pure red") << argb(0xFFFF0000);
    }
    // Converts to hue, chroma and lightness and back. The result must match to the last bit of
    // each 8-bit channel, with no tolerance.
    void lchRoundTrips()
    {
        QFETCH(QColor, color);
        const tonal::Lch lch = tonal::lch(color);
        QCOMPARE(tonal::color(lch.hue, lch.chroma, lch.lightness).rgba(), color.rgba());
    }

    // Applies themes one after another to the same widgets, then nests a second theme inside the
    // first.
    void applyingAnotherThemeRestylesLive()
    {
        QWidget page;
        // The field never gets a theme directly; what it shows has to come from its parent. It is
        // owned by the page and destroyed with it.
        auto *field = new QLineEdit(&page);
        applyTheme(&page, executiveTheme(argb(0xFF007E87), Brightness::Light));
        QCOMPARE(field->palette().color(QPalette::Window).rgba(), argb(0xFFF2F5FA).rgba());
        QCOMPARE(themeOf(field).brightness, Brightness::Light);

        // The second call must replace the first theme entirely on a child that already exists,
        // without the field being built again.
        applyTheme(&page, executiveTheme(argb(0xFF007E87), Brightness::Dark));
        QCOMPARE(field->palette().color(QPalette::Window).rgba(), argb(0xFF0D1928).rgba());
        QCOMPARE(themeOf(field).brightness, Brightness::Dark);
        QVERIFY(page.styleSheet().contains(QStringLiteral("QLineEdit")));

        // A sign-in view framed in the brand theme keeps it inside a dark workspace.
        auto *signIn = new QWidget(&page);
        // Created inside the sign-in view before that view is themed, so it has to pick up the
        // brand colours from its nearest themed ancestor.
        auto *userName = new QLineEdit(signIn);
        applyTheme(signIn, TavolyBrand::theme());
        QCOMPARE(userName->palette().color(QPalette::Window).rgba(), argb(0xFFF5F8FA).rgba());
        QCOMPARE(themeOf(userName).pageBackground.rgba(), argb(0xFFF5F8FA).rgba());
        // The inner theme must not leak out: the field beside the sign-in view is still dark.
        QCOMPARE(themeOf(field).brightness, Brightness::Dark);
    }

    // A dialog is a window of its own: without the page's theme it showed in the bare
    // toolkit look (grey, unstyled buttons) over a themed workspace.
    void aDialogTakesTheThemeOfThePageThatOpensIt()
    {
        QWidget page;
        // Has no theme applied to it directly, so a dialog opened from it has to find the theme
        // further up, on the page.
        auto *inside = new QWidget(&page);
        applyTheme(&page, executiveTheme(argb(0xFF007E87), Brightness::Dark));
        // Declared after the page, so it is destroyed first. As a stack object below the page in
        // the parent chain, it would otherwise be deleted by its parent and then a second time at
        // the end of the scope.
        SheetDialog dialog(inside);
        QCOMPARE(themeOf(&dialog).brightness, Brightness::Dark);
        QCOMPARE(dialog.palette().color(QPalette::Window).rgba(), argb(0xFF0D1928).rgba());
        // The style sheet must be set on the dialog itself and not only on the page it was opened
        // from.
        QVERIFY(dialog.styleSheet().contains(QStringLiteral("QLineEdit")));
    }
};

// The tests create widgets, so they need the QApplication that this macro sets up. The generated
// .moc file follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(AppThemeTest)
#include "tst_app_theme.moc"
