#pragma once

class QLabel;
class QLineEdit;

// The picture at the start of a text field (a person, a lock, a magnifier). It only illustrates
// the field: it is a picture inside the field, not a button, so the keyboard passes it by and a
// screen reader meets the field alone, named by its label. Set its pixmap (FieldIconSize square).
inline constexpr int FieldIconSize = 18;
QLabel *addFieldIcon(QLineEdit *field);
