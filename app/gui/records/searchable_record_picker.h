#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "base/util/compact_list.h"

class QLabel;
class QPushButton;

// What a picker says about the kind of record it offers.
struct RecordPickerTexts {
    QString nothingChosen;  // on the field while no record is chosen
    QString searchHint;     // in the dialog's empty search field
    QString noMatches;      // in the dialog when no record matches the search
    // When set, choosing no record is a choice of its own: the field shows this text while none
    // is chosen, and the dialog offers it as a button that hands "" to onChanged.
    QString noRecord;

    static RecordPickerTexts products();
    static RecordPickerTexts customers();
};

// A form field that picks one record out of a long list through a searchable dialog. It shows
// its label and the chosen record's text ("Search and choose a product" while none is chosen);
// a press opens "Choose <label>" with a search bar over the records (Down moves from the search
// into the list, Enter or a click chooses). Space or Enter on the field opens it too. It keeps no
// choice of its own: the chosen id goes to onChanged, and the caller shows it with setValue.
//
// Without onChanged the field is disabled and cannot be opened.
class SearchableRecordPicker : public QWidget {
    Q_OBJECT
public:
    using ItemLabel = std::function<QString(const Json &record)>;

    SearchableRecordPicker(QString label, std::optional<QString> value, CompactList records, ItemLabel itemLabel,
                           std::function<void(const QString &id)> onChanged, QWidget *parent = nullptr);

    void setValue(std::optional<QString> value);
    void setRecords(CompactList records);
    void setOnChanged(std::function<void(const QString &id)> onChanged);
    // Products' texts unless set.
    void setTexts(RecordPickerTexts texts);

    const CompactList &records() const { return m_records; }
    const ItemLabel &itemLabel() const { return m_itemLabel; }
    const RecordPickerTexts &texts() const { return m_texts; }

    const std::optional<QString> &value() const { return m_value; }
    QString shownText() const { return m_text; }
    QPushButton *button() const { return m_button; }
    QLabel *labelWidget() const { return m_label; }

    // What a press does: opens the choice dialog and hands a chosen id to onChanged.
    QCoro::Task<> choose();

    // Test seam: answers in place of the choice dialog with the id to choose, or nothing for
    // "Cancel". Pass an empty function to restore the dialog.
    using Answerer = std::function<std::optional<QString>(const QString &label, const CompactList &records)>;
    static void setAnswerer(Answerer answerer);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void elide();

    QString m_labelText;
    std::optional<QString> m_value;
    CompactList m_records;
    ItemLabel m_itemLabel;
    RecordPickerTexts m_texts = RecordPickerTexts::products();
    std::function<void(const QString &)> m_onChanged;
    QString m_text;
    QLabel *m_label = nullptr;
    QPushButton *m_button = nullptr;
    QLabel *m_shown = nullptr;
    bool m_choosing = false;
};

// A customer field ("Search and choose a customer", customers shown by name) that shows what is
// chosen: a choice goes to the field, then to onChosen. With noRecord, choosing no customer is a
// choice of its own that hands "" on (see RecordPickerTexts::noRecord).
SearchableRecordPicker *customerPicker(QString label, std::optional<QString> value, CompactList customers,
                                       std::function<void(const QString &id)> onChosen, QWidget *parent,
                                       QString noRecord = QString());

// The dialog of the picker: "Choose <label>", a search bar and the records that match.
// Answers the chosen record's id, or nothing after "Cancel", Escape or a click outside.
QCoro::Task<std::optional<QString>> chooseRecord(QWidget *context, QString label, std::optional<QString> value,
                                                 CompactList records, SearchableRecordPicker::ItemLabel itemLabel,
                                                 RecordPickerTexts texts = RecordPickerTexts::products());
