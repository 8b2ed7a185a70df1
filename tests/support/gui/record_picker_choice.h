#pragma once

#include <QString>

#include <optional>

class SearchableRecordPicker;

// Chooses the record with that id in a record picker as a user does: a press on the field, and
// the choice dialog answering with the record. True when the picker then shows it. An empty id
// chooses the picker's "no record" choice (false when it offers none).
bool chooseInPicker(SearchableRecordPicker *picker, const QString &id);

// The id of the first record of the picker whose shown text starts with text.
std::optional<QString> pickerRecordShowing(const SearchableRecordPicker *picker, const QString &text);
