/*
 * Drives the search bar and the record picker through key presses, clicks and direct calls, then
 * checks the text they show and the ids they report. The pickers share three fixed products and
 * one label function. A test opens the dialog from the picker's button, finds it by object name
 * below the page's window, and receives the choice through a callback. The callback only reports
 * an id: the test itself has to call setValue to store a new choice.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "gui/records/record_search_bar.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/records/sheet_dialog.h"

namespace {

// The data is shaped for the searches below: "be-" matches the sku of p-1 and p-3, "soda" matches
// p-3 alone and "bread" matches nothing. Changing a name or sku changes the expected row counts.
CompactList products()
{
    return CompactList::fromJson(Json::parse(R"([
        {"id": "p-1", "name": "Cola", "sku": "BE-1", "size": "2L"},
        {"id": "p-2", "name": "Maize Flour", "sku": "GR-2"},
        {"id": "p-3", "name": "Orange Soda", "sku": "BE-3"}
    ])"));
}

QString productLabel(const Json &record)
{
    return json::textAt(record, "name") + QStringLiteral(" (") + json::textAt(record, "sku") + QLatin1Char(')');
}

// The lookup goes by object name and returns null when there is no such dialog. findChild also
// returns hidden children, so a dialog that has closed but is not yet deleted can still be found;
// callers that wait for closing check isVisible() too.
SheetDialog *openDialog(QWidget &page)
{
    return page.window()->findChild<SheetDialog *>(QStringLiteral("record-picker"));
}

}  // namespace

class RecordPickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchBarReportsEveryEditAndClears()
    {
        QStringList seen;
        RecordSearchBar bar(QStringLiteral("Search products by name, SKU or barcode"),
                            [&seen](const QString &text) { seen.append(text); });
        QCOMPARE(bar.field()->accessibleName(), QStringLiteral("Search products by name, SKU or barcode"));
        QVERIFY(!bar.clearAction()->isVisible());
        QTest::keyClicks(bar.field(), QStringLiteral("co "));
        QVERIFY(bar.clearAction()->isVisible());
        QCOMPARE(bar.clearAction()->toolTip(), QStringLiteral("Clear search"));
        bar.clearAction()->trigger();
        // keyClicks sends one key at a time, so three characters give three reports and clearing
        // adds an empty one. The trailing space in "co " shows that the text is reported
        // untrimmed.
        QCOMPARE(seen, (QStringList{"c", "co", "co ", ""}));
        QVERIFY(!bar.clearAction()->isVisible());
    }

    void fieldShowsTheChosenRecord_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("chosen") << "p-2" << "Maize Flour (GR-2)";
        // An id that is missing from the list must show the same prompt as no value at all, not
        // the raw id.
        QTest::newRow("names no record") << "p-9" << "Search and choose a product";
        QTest::newRow("none") << "" << "Search and choose a product";
    }
    void fieldShowsTheChosenRecord()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        // The data column holds a plain QString, so the empty string stands for "none" and is
        // turned into nullopt here.
        SearchableRecordPicker picker(QStringLiteral("Product"), value.isEmpty() ? std::nullopt : std::optional(value),
                                      products(), productLabel, [](const QString &) {});
        QCOMPARE(picker.shownText(), shown);
        QCOMPARE(picker.button()->accessibleName(), QStringLiteral("Product"));
    }

    void withoutOnChangedCannotOpen()
    {
        QWidget page;
        page.show();
        // The {} is an empty callback: with nobody to tell about a choice, the button has to be
        // disabled.
        auto *picker = new SearchableRecordPicker(QStringLiteral("Product"), std::nullopt, products(), productLabel, {}, &page);
        QVERIFY(!picker->button()->isEnabled());
        // Calling choose() directly goes round the disabled button, so the picker itself must
        // refuse to open.
        picker->choose();
        QVERIFY(!openDialog(page));
    }

    void dialogFiltersAndChooses()
    {
        QWidget page;
        page.resize(800, 600);
        page.show();
        QStringList chosen;
        auto *picker = new SearchableRecordPicker(QStringLiteral("Product"), QStringLiteral("p-1"), products(),
                                                  productLabel, [&chosen](const QString &id) { chosen.append(id); }, &page);
        picker->button()->click();
        SheetDialog *dialog = openDialog(page);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose Product"));
        auto *search = dialog->findChild<RecordSearchBar *>();
        auto *list = dialog->findChild<QListView *>(QStringLiteral("record-picker-list"));
        QCOMPARE(search->text(), QString());
        QCOMPARE(list->model()->rowCount(), 3);

        QTest::keyClicks(search->field(), QStringLiteral("bread"));
        // With no match the stack switches from the list to a message. Reading the text as a
        // property avoids depending on the class of the widget that shows it.
        QCOMPARE(dialog->findChild<QStackedWidget *>()->currentWidget()->property("text").toString(),
                 QStringLiteral("No matching products"));
        // keyClicks adds to what the field holds; without clearing, the next search would be
        // "breadbe-".
        search->clear();
        QTest::keyClicks(search->field(), QStringLiteral("be-"));
        QCOMPARE(list->model()->rowCount(), 2);

        // The row already chosen still answers its id; the field waits for the caller.
        const QModelIndex first = list->model()->index(0, 0);
        QCOMPARE(first.data().toString(), QStringLiteral("Cola (BE-1)"));
        // Item views take mouse events on their viewport, and visualRect is in viewport
        // coordinates, so the click has to go there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
        QTRY_COMPARE(chosen, QStringList{"p-1"});
        QCOMPARE(picker->shownText(), QStringLiteral("Cola (BE-1)"));
    }

    void cancelOutsideTapAndEscapeChooseNothing()
    {
        QWidget page;
        page.resize(800, 600);
        page.show();
        int calls = 0;
        auto *picker = new SearchableRecordPicker(QStringLiteral("Product"), std::nullopt, products(), productLabel,
                                                  [&calls](const QString &) { ++calls; }, &page);
        // One round for each way out: 0 presses the button, 1 taps outside, 2 sends Escape. The
        // call count is checked after the loop, so it covers all three.
        for (int way = 0; way < 3; ++way) {
            picker->button()->click();
            SheetDialog *dialog = openDialog(page);
            QVERIFY(dialog);
            if (way == 0)
                dialog->findChild<QPushButton *>()->click();  // "Cancel"
            else if (way == 1)
                dialog->tapOutside();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
            QTRY_VERIFY(!openDialog(page) || !openDialog(page)->isVisible());
            // Runs the event loop once more so that a deletion posted on closing can happen before
            // the next round looks up a dialog of the same name.
            QTest::qWait(1);
        }
        QCOMPARE(calls, 0);
    }

    // A customer field of the till: "no customer" is a choice of its own, and the keyboard alone
    // opens the dialog, searches, moves into the list and chooses.
    void noRecordIsAChoiceAndTheKeyboardChooses()
    {
        QWidget page;
        page.resize(800, 600);
        page.show();
        QStringList chosen;
        auto *picker = new SearchableRecordPicker(QStringLiteral("Customer"), std::nullopt, products(), productLabel,
                                                  [&chosen](const QString &id) { chosen.append(id); }, &page);
        RecordPickerTexts texts = RecordPickerTexts::customers();
        // Once noRecord has a text, an empty picker shows that text instead of a search prompt,
        // and the dialog offers it as a button.
        texts.noRecord = QStringLiteral("Walk-in / general prices");
        picker->setTexts(texts);
        QCOMPARE(picker->shownText(), QStringLiteral("Walk-in / general prices"));
        QCOMPARE(picker->labelWidget()->buddy(), picker->button());

        picker->button()->setFocus();
        QTest::keyClick(picker->button(), Qt::Key_Space);
        SheetDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(page)));
        auto *search = dialog->findChild<RecordSearchBar *>();
        QTRY_VERIFY(search->field()->hasFocus());
        QCOMPARE(search->field()->accessibleName(), QStringLiteral("Search by name"));
        QTest::keyClicks(search->field(), QStringLiteral("soda"));
        // Only "Orange Soda" is left after the search, so Down followed by Return must choose p-3.
        QTest::keyClick(search->field(), Qt::Key_Down);
        auto *list = dialog->findChild<QListView *>(QStringLiteral("record-picker-list"));
        QVERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(chosen, QStringList{"p-3"});
        QTRY_VERIFY(!openDialog(page) || !openDialog(page)->isVisible());
        QTest::qWait(1);

        // Takes the caller's part and stores the reported id, so the dialog is next opened with a
        // record already chosen.
        picker->setValue(QStringLiteral("p-3"));
        picker->button()->click();
        QTRY_VERIFY((dialog = openDialog(page)) && dialog->isVisible());
        QPushButton *none = nullptr;
        // The dialog has other buttons as well, so this one is found by its text; none stays null
        // if it is missing.
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Walk-in / general prices"))
                none = button;
        }
        QVERIFY(none);
        QCOMPARE(none->accessibleName(), none->text());
        none->click();
        // Choosing no record reports an empty id, while setValue takes nullopt for the same state,
        // so a caller has to translate between the two.
        QTRY_COMPARE(chosen, (QStringList{"p-3", ""}));
        picker->setValue(std::nullopt);
        QCOMPARE(picker->shownText(), QStringLiteral("Walk-in / general prices"));
    }
};

// The test class is declared in this .cpp, so its moc output is included below; without it the
// Q_OBJECT code would not link.
QTEST_MAIN(RecordPickerTest)
#include "tst_record_picker.moc"
