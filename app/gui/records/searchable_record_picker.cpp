/*
 * Lets a form pick one record out of a long list: a button-like field shows the current record's
 * text, and a press runs a search dialog as a coroutine. choose() hands the field's label, value
 * and records to chooseRecord(), which answers an id, an empty string for "no record", or nothing.
 * That answer goes to the onChanged callback, and the field's own value changes only through
 * setValue(). New values, records or texts pass through refresh(), which works out the full text,
 * and then elide(), which cuts it to the button's width.
 */
#include "gui/records/searchable_record_picker.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "base/records/record_search_index.h"
#include "gui/kit/apply_theme.h"
#include "gui/records/record_search_bar.h"
#include "gui/records/record_selection_model.h"
#include "gui/records/records_icons.h"
#include "gui/records/sheet_dialog.h"
#include "gui/kit/test_seam.h"

namespace {

// The seam is a static inside a function, so it is built on first use and shared by setAnswerer()
// and chooseRecord().
TestSeam<SearchableRecordPicker::Answerer> &answerer()
{
    static TestSeam<SearchableRecordPicker::Answerer> seam;
    return seam;
}

// Draws the chosen row selected, with a tick at its end.
class ChosenRowDelegate : public QStyledItemDelegate {
public:
    ChosenRowDelegate(QColor tick, QObject *parent) : QStyledItemDelegate(parent), m_tick(std::move(tick)) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideRight;
        // The chosen record is marked by the model's ChosenRole, apart from the view's own current
        // row, so it stays marked while the keyboard moves through the list.
        if (index.data(RecordSelectionModel::ChosenRole).toBool()) {
            option->state |= QStyle::State_Selected;
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->icon = recordsIcon(RecordsIcon::Chosen, m_tick);
            option->decorationPosition = QStyleOptionViewItem::Right;
            option->decorationSize = QSize(20, 20);
        }
    }

private:
    QColor m_tick;
};

// The list under the search bar: Down in the search field moves into it.
class SearchFieldToList : public QObject {
public:
    SearchFieldToList(QListView *list, QObject *parent) : QObject(parent), m_list(list) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // With no matching rows the key is left to the search field, since there is no first row
        // to move to.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down
            && m_list->model()->rowCount() > 0) {
            m_list->setFocus(Qt::TabFocusReason);
            m_list->setCurrentIndex(m_list->model()->index(0, 0));
            // Returning true keeps the key from the search field as well.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListView *m_list;
};

}  // namespace

RecordPickerTexts RecordPickerTexts::products()
{
    // The last text, noRecord, is empty, so the dialog offers no "no record" button unless the
    // caller sets one.
    return {QStringLiteral("Search and choose a product"), QStringLiteral("Search by name, SKU, barcode or branch"),
            QStringLiteral("No matching products"), QString()};
}

RecordPickerTexts RecordPickerTexts::customers()
{
    return {QStringLiteral("Search and choose a customer"), QStringLiteral("Search by name"),
            QStringLiteral("No matching customers"), QString()};
}

QCoro::Task<std::optional<QString>> chooseRecord(QWidget *context, QString label, std::optional<QString> value,
                                                 CompactList records, SearchableRecordPicker::ItemLabel itemLabel,
                                                 RecordPickerTexts texts)
{
    // A set answerer replaces the whole dialog: it returns before any widget is created.
    if (answerer())
        co_return answerer()(label, records);

    auto *dialog = new SheetDialog(context);
    // The dialog deletes itself once closed, so nothing below may read the result from it after
    // the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("record-picker"));
    dialog->setWindowTitle(QStringLiteral("Choose ") + label);
    dialog->setClosesOnOutsideTap(true);
    dialog->resize(520, 380);
    const AppTheme theme = themeOf(context);
    auto *column = new QVBoxLayout(dialog);

    // Shared because the search callback outlives this block of setup and keeps using the index
    // for each query.
    auto index = std::make_shared<RecordSearchIndex>();
    index->prepare(records);
    auto *model = new RecordSelectionModel(itemLabel, {}, dialog);
    // No value becomes an empty chosen id.
    model->setChosenId(value.value_or(QString()));
    auto *stack = new QStackedWidget(dialog);
    auto *list = new QListView(stack);
    list->setObjectName(QStringLiteral("record-picker-list"));
    list->setAccessibleName(QStringLiteral("Records"));
    list->setUniformItemSizes(true);
    list->setModel(model);
    list->setItemDelegate(new ChosenRowDelegate(theme.scheme.primary, list));
    auto *empty = new QLabel(texts.noMatches, stack);
    empty->setAlignment(Qt::AlignCenter);
    stack->addWidget(list);
    stack->addWidget(empty);

    // Holds its own copy of the records, the same list the index was prepared from, so filter()
    // gets matching data. Each query refills the model first, because the row count then decides
    // between the list and the "no matches" label.
    const auto show = [index, model, stack, list, empty, records](const QString &query) {
        model->setSelection(index->filter(records, query));
        stack->setCurrentWidget(model->rowCount() > 0 ? static_cast<QWidget *>(list) : empty);
    };
    auto *search = new RecordSearchBar(texts.searchHint, show, dialog);
    search->field()->installEventFilter(new SearchFieldToList(list, search));
    column->addWidget(search);
    column->addWidget(stack, 1);
    // Fills the list once before anything is typed.
    show(QString());

    // Held jointly by the coroutine and the button and row handlers, so the choice can still be
    // read after the dialog has deleted itself.
    auto chosen = std::make_shared<std::optional<QString>>();
    const auto pick = [dialog, chosen](const QModelIndex &row) {
        // An invalid index carries no id; ignoring it keeps the dialog open.
        if (!row.isValid())
            return;
        *chosen = row.data(RecordSelectionModel::RecordIdRole).toString();
        dialog->finish(QDialog::Accepted);
    };
    // A click chooses at once; activated brings in Enter on the current row.
    QObject::connect(list, &QListView::clicked, dialog, pick);
    QObject::connect(list, &QListView::activated, dialog, pick);

    auto *buttons = new QDialogButtonBox(dialog);
    // This button accepts with an empty string, which the caller can tell from Cancel: "" means
    // "no record was chosen on purpose", while nullopt means "leave things as they are".
    if (!texts.noRecord.isEmpty()) {
        auto *none = buttons->addButton(texts.noRecord, QDialogButtonBox::ResetRole);
        none->setAccessibleName(texts.noRecord);
        // Without this, Enter typed in the search field could press the button, as dialogs make
        // their push buttons auto-default.
        none->setAutoDefault(false);
        none->setProperty(ThemeRole::ButtonVariant, "text");
        QObject::connect(none, &QPushButton::clicked, dialog, [dialog, chosen] {
            *chosen = QString();
            dialog->finish(QDialog::Accepted);
        });
    }
    auto *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    cancel->setProperty(ThemeRole::ButtonVariant, "text");
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Rejected); });
    column->addWidget(buttons);
    search->field()->setFocus(Qt::OtherFocusReason);

    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    // Any other result than Accepted counts as no answer, whatever chosen holds.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}

void SearchableRecordPicker::setAnswerer(Answerer answerer_)
{
    answerer().set(std::move(answerer_));
}

SearchableRecordPicker::SearchableRecordPicker(QString label, std::optional<QString> value, CompactList records,
                                               ItemLabel itemLabel, std::function<void(const QString &)> onChanged,
                                               QWidget *parent)
    : QWidget(parent), m_labelText(std::move(label)), m_value(std::move(value)),
      m_records(std::move(records)), m_itemLabel(std::move(itemLabel)),
      m_onChanged(std::move(onChanged))
{
    const AppTheme theme = themeOf(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_label = new QLabel(m_labelText, this);
    m_button = new QPushButton(this);
    m_button->setAccessibleName(m_labelText);
    m_button->setProperty(ThemeRole::ButtonVariant, "outlined");
    m_button->setAutoDefault(false);
    // The chosen record's text at the start of the field, the search sign at its end.
    auto *inside = new QHBoxLayout(m_button);
    inside->setContentsMargins(12, 4, 10, 4);
    m_shown = new QLabel(m_button);
    // The labels lie on top of the button; letting the mouse through makes a press on the text or
    // the sign reach the button.
    m_shown->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *sign = new QLabel(m_button);
    sign->setAttribute(Qt::WA_TransparentForMouseEvents);
    sign->setPixmap(recordsIcon(RecordsIcon::Search, theme.text).pixmap(18, 18));
    inside->addWidget(m_shown, 1);
    inside->addWidget(sign);
    // The button has no text of its own and its size hint does not count the labels inside it, so
    // the height is taken from the label: a hint of 17 gives at least 33.
    m_button->setMinimumHeight(m_shown->sizeHint().height() + 16);
    m_label->setBuddy(m_button);
    column->addWidget(m_label);
    column->addWidget(m_button);
    // Focus given to the picker as a whole lands on the button, where the key filter listens.
    setFocusProxy(m_button);
    m_button->installEventFilter(this);
    connect(m_button, &QPushButton::clicked, this, [this] { choose(); });
    // Comes last because it writes to the button and to the inner label, which must exist by now.
    refresh();
}

void SearchableRecordPicker::setValue(std::optional<QString> value)
{
    m_value = std::move(value);
    refresh();
}

void SearchableRecordPicker::setRecords(CompactList records)
{
    // The value is kept, so an id set before its record arrived gets its text here.
    m_records = std::move(records);
    refresh();
}

void SearchableRecordPicker::setOnChanged(std::function<void(const QString &)> onChanged)
{
    m_onChanged = std::move(onChanged);
    // The field can be opened only while there is a callback to receive the choice.
    m_button->setEnabled(bool(m_onChanged));
}

void SearchableRecordPicker::setTexts(RecordPickerTexts texts)
{
    m_texts = std::move(texts);
    refresh();
}

void SearchableRecordPicker::refresh()
{
    // Starts from the text for "nothing chosen" and replaces it only when the value is found among
    // the records. An id such as "p7" that is not in the list therefore shows the same text as no
    // value, though value() still returns "p7".
    m_text = m_texts.noRecord.isEmpty() ? m_texts.nothingChosen : m_texts.noRecord;
    if (m_value) {
        if (const std::optional<CompactRecord> record = m_records.find(*m_value))
            m_text = m_itemLabel ? m_itemLabel(record->json()) : record->id();
    }
    m_button->setEnabled(bool(m_onChanged));
    // Screen readers and the tooltip get the full text, since the visible label may be cut short.
    m_button->setAccessibleDescription(m_text);
    m_button->setToolTip(m_text);
    elide();
}

void SearchableRecordPicker::elide()
{
    // Leaves 56 pixels for what surrounds the text, but never goes below 40: a button 300 wide
    // gives 244, one 80 wide gives 40 instead of 24.
    const int room = qMax(40, m_button->width() - 56);
    // Cuts from m_text and not from the label's present text, so a field that grows wider shows
    // the whole text again.
    m_shown->setText(m_shown->fontMetrics().elidedText(m_text, Qt::ElideRight, room));
}

void SearchableRecordPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elide();
}

// Enter on the field opens the dialog, as Space does, rather than reaching the form around it
// (where it would press the form's default button).
bool SearchableRecordPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // A disabled field does not take the key, which then goes on to the normal handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_button->isEnabled()) {
            m_button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> SearchableRecordPicker::choose()
{
    // A second press while the dialog is open does nothing, so one field never has two dialogs
    // waiting.
    if (!m_onChanged || m_choosing)
        co_return;
    m_choosing = true;
    // The form may be destroyed while the dialog is open; after the wait no member may be touched
    // until this pointer has been checked.
    const QPointer<SearchableRecordPicker> self(this);
    QCoro::Task<std::optional<QString>> choosing
        = chooseRecord(this, m_labelText, m_value, m_records, m_itemLabel, m_texts);
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!self)
        co_return;
    // Reset before the callback runs, so the callback may open the field again.
    m_choosing = false;
    // The keyboard goes on from the field, also when the field sits in a dialog of its own
    // (whose window the closed search dialog does not hand the focus back to); onChanged may move
    // it on.
    if (isVisible()) {
        window()->activateWindow();
        m_button->setFocus(Qt::OtherFocusReason);
    }
    // The callback is tested again because setOnChanged() may have cleared it during the wait. An
    // empty string still counts as a choice and is passed on. The call is the last step, with no
    // member used after it.
    if (chosen && m_onChanged)
        m_onChanged(*chosen);
}

SearchableRecordPicker *customerPicker(QString label, std::optional<QString> value, CompactList customers,
                                       std::function<void(const QString &)> onChosen, QWidget *parent, QString noRecord)
{
    // Built without a callback, since the real one needs the picker's own pointer; the field stays
    // disabled until setOnChanged() below.
    auto *picker = new SearchableRecordPicker(std::move(label), std::move(value), std::move(customers),
                                              [](const Json &customer) { return json::textAt(customer, "name"); }, {},
                                              parent);
    RecordPickerTexts texts = RecordPickerTexts::customers();
    texts.noRecord = std::move(noRecord);
    picker->setTexts(std::move(texts));
    // Held by the picker itself: it is there whenever this runs.
    picker->setOnChanged([picker, onChosen = std::move(onChosen)](const QString &id) {
        // The field is updated first, so onChosen already sees the new value in it. An empty id
        // matches the noRecord text as long as no customer has an empty id. Without onChosen the
        // field still works and simply shows the choice.
        picker->setValue(id);
        if (onChosen)
            onChosen(id);
    });
    return picker;
}
