/*
 * Checks a password field with a label, an eye button that switches the mask, and an optional
 * action run on Enter. The tests work through the real child widgets with simulated clicks and
 * keys, then compare what the field displays with the text it holds. Masking changes the display
 * and never the stored text, and each entry keeps its own mask state.
 */
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "gui/kit/password_entry.h"

namespace {

// What a masked field displays for a text of three characters, one bullet (U+2022) for each.
const QString Bullets3 = QString(3, QChar(0x2022));

}  // namespace

class PasswordEntryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsMaskedWithLabelledParts()
    {
        PasswordEntry entry("Password", Symbol::Lock);
        entry.show();
        entry.setText("abc");
        QVERIFY(entry.isMasked());
        QCOMPARE(entry.field()->displayText(), Bullets3);
        QCOMPARE(entry.text(), QStringLiteral("abc"));
        QCOMPARE(entry.labelWidget()->text(), QStringLiteral("Password"));
        // The buddy link ties the label to the field, so a shortcut in the label would move the
        // focus there.
        QCOMPARE(entry.labelWidget()->buddy(), entry.field());
        QCOMPARE(entry.field()->accessibleName(), QStringLiteral("Password"));
        QToolButton *eye = entry.visibilityButton();
        QVERIFY(eye);
        QCOMPARE(eye->toolTip(), QStringLiteral("Show password"));
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
        const Qt::InputMethodHints hints = entry.field()->inputMethodHints();
        // Keeps on-screen keyboards from suggesting words and tells them that the text is
        // sensitive, so that it should not be stored for later prediction.
        QVERIFY(hints & Qt::ImhNoPredictiveText);
        QVERIFY(hints & Qt::ImhSensitiveData);
    }

    void eyeButtonShowsAndHides()
    {
        PasswordEntry entry("Password");
        entry.show();
        QVERIFY(QTest::qWaitForWindowExposed(&entry));
        entry.setText("s3cret");
        QToolButton *eye = entry.visibilityButton();

        QTest::mouseClick(eye, Qt::LeftButton);
        QVERIFY(!entry.isMasked());
        QCOMPARE(entry.field()->displayText(), QStringLiteral("s3cret"));
        // The button names what the next click will do, so its texts change together with the
        // mask.
        QCOMPARE(eye->toolTip(), QStringLiteral("Hide password"));
        QCOMPARE(eye->accessibleName(), QStringLiteral("Hide password"));
        // Shown text still gets no suggestions or corrections.
        QVERIFY(entry.field()->inputMethodHints() & Qt::ImhNoPredictiveText);

        QTest::mouseClick(eye, Qt::LeftButton);
        QVERIFY(entry.isMasked());
        // "s3cret" has six characters, so six bullets must come back, while the text itself is
        // unchanged.
        QCOMPARE(entry.field()->displayText(), QString(6, QChar(0x2022)));
        QCOMPARE(eye->toolTip(), QStringLiteral("Show password"));
        QCOMPARE(entry.text(), QStringLiteral("s3cret"));
    }

    void fieldsKeepTheirOwnMask()
    {
        QWidget screen;
        // No symbol and no action are given. The screen is the parent of both entries and deletes
        // them when it goes out of scope.
        auto *current = new PasswordEntry("Current password", std::nullopt, {}, &screen);
        auto *next = new PasswordEntry("New password", std::nullopt, {}, &screen);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTest::mouseClick(next->visibilityButton(), Qt::LeftButton);
        QVERIFY(!next->isMasked());
        QVERIFY(current->isMasked());
    }

    void disabledFieldIgnoresEyeButton()
    {
        PasswordEntry entry("Password");
        entry.show();
        QVERIFY(QTest::qWaitForWindowExposed(&entry));
        entry.setText("abc");
        // Disabling the entry disables its child widgets too, which the next two checks confirm.
        entry.setEnabled(false);
        QVERIFY(!entry.field()->isEnabled());
        QVERIFY(!entry.visibilityButton()->isEnabled());
        QTest::mouseClick(entry.visibilityButton(), Qt::LeftButton);
        // Calling the toggle directly goes around the disabled button, so the entry itself has to
        // refuse it as well.
        entry.toggleMasked();
        QVERIFY(entry.isMasked());
        QCOMPARE(entry.field()->displayText(), Bullets3);
    }

    void enterRunsSubmitAction()
    {
        int submits = 0;
        // The action holds a reference to the counter, which is declared first and so outlives the
        // entry.
        PasswordEntry entry("Password", Symbol::Lock, [&submits] { ++submits; });
        QSignalSpy submitted(&entry, &PasswordEntry::submitted);
        entry.show();
        QVERIFY(QTest::qWaitForWindowExposed(&entry));
        entry.field()->setFocus();
        QTest::keyClicks(entry.field(), "pw");
        QTest::keyClick(entry.field(), Qt::Key_Return);
        QCOMPARE(submits, 1);
        // One press of Enter must run the action once and send the signal once; neither replaces
        // the other.
        QCOMPARE(submitted.count(), 1);

        PasswordEntry withoutAction("Password");
        withoutAction.show();
        QTest::keyClick(withoutAction.field(), Qt::Key_Return);  // nothing to run, nothing breaks
    }
};

QTEST_MAIN(PasswordEntryTest)
#include "tst_password_entry.moc"
