#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/util/json.h"
#include "base/util/compact_list.h"
#include "gui/kit/desk_write_dialog.h"

class Api;
class ChoiceGroupEditor;
class QCheckBox;
class QLineEdit;
class SearchableRecordPicker;

// "New preparation choice group" / "Edit choice group": the main menu item (fixed once the group
// exists), name, minimum and maximum, availability and up to 20 choices, each preparation only
// or adding an extra product. It draws a ChoiceGroupEditor; the body is kept for an identical
// retry until the dialog closes.
class ChoiceGroupDialog : public DeskWriteDialog {
    Q_OBJECT
public:
    ChoiceGroupDialog(QWidget *context, std::shared_ptr<ChoiceGroupEditor> editor);

    ChoiceGroupEditor &editor() const { return *m_editor; }
    SearchableRecordPicker *mainProductPicker() const { return m_main; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *minimumField() const { return m_minimum; }
    QLineEdit *maximumField() const { return m_maximum; }
    QCheckBox *availableBox() const { return m_available; }
    QPushButton *addChoiceButton() const { return m_addChoice; }
    const QList<QWidget *> &optionCards() const { return m_optionCards; }

private:
    void rebuildOptions();
    QWidget *optionCard(int index);
    // Draws the options again once the extras offered for the main menu item are made.
    QCoro::Task<> offerExtras();

    std::shared_ptr<ChoiceGroupEditor> m_editor;
    SearchableRecordPicker *m_main;
    QLineEdit *m_name;
    QLineEdit *m_minimum;
    QLineEdit *m_maximum;
    QCheckBox *m_available;
    class QVBoxLayout *m_options;
    QList<QWidget *> m_optionCards;
    QString m_shape;
    QPushButton *m_addChoice;
};

// Opens the editor over the products given; true once the group was saved.
QCoro::Task<bool> openChoiceGroupDialog(QWidget *context, std::shared_ptr<Api> api, CompactList products,
                                        std::optional<Json> group);
