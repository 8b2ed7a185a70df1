/*
 * Works a record picker in tests without a user at the choice dialog, and finds the id to choose
 * from the text a record shows.
 */
#include "support/gui/record_picker_choice.h"

#include <QPushButton>
#include <QTest>

#include "gui/records/searchable_record_picker.h"

bool chooseInPicker(SearchableRecordPicker *picker, const QString &id)
{
    if (!picker || !picker->button()->isEnabled())
        return false;
    // "" is the picker's "no record" choice, when it offers one.
    if (id.isEmpty() ? picker->texts().noRecord.isEmpty() : !picker->records().find(id))
        return false;
    // The answerer belongs to the class and not to this picker, so it is set just before the click
    // and cleared right after; left in place, it would answer later pickers too.
    SearchableRecordPicker::setAnswerer([id](const QString &, const CompactList &) { return std::optional(id); });
    QTest::mouseClick(picker->button(), Qt::LeftButton);
    SearchableRecordPicker::setAnswerer({});
    return picker->value() == id;
}

std::optional<QString> pickerRecordShowing(const SearchableRecordPicker *picker, const QString &text)
{
    for (const CompactRecord record : picker->records()) {
        if (picker->itemLabel()(record.json()).startsWith(text))
            return record.id();
    }
    return std::nullopt;
}
