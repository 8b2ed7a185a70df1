/*
 * Draws a dialog for one choice group of a menu item and writes each edit straight into a shared
 * ChoiceGroupEditor, which holds the state and does the saving. The fixed fields are made once in
 * the constructor, while the choice cards are thrown away and made again by rebuildOptions() when
 * their structure changes. The extras that the cards offer are prepared asynchronously by
 * offerExtras(), which then forces a fresh set of cards. Handlers change the editor first and
 * redraw second, because the cards are drawn only from what the editor holds.
 */
#include "gui/hospitality/choice_group_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/hospitality/choice_group_editor.h"
#include "gui/kit/apply_theme.h"
#include "gui/hospitality/hospitality_widgets.h"
#include "gui/kit/desk_card.h"
#include "gui/records/searchable_record_picker.h"

namespace {

QString withPrice(const Json &product)
{
    return ChoiceGroupEditor::productLabel(product) + QStringLiteral(" · ") + json::textAt(product, "selling_price");
}

}  // namespace

// The base class is initialised before m_editor, so title() and write() are read from editor
// before it is moved from. From there on the body must use m_editor or e.
ChoiceGroupDialog::ChoiceGroupDialog(QWidget *context, std::shared_ptr<ChoiceGroupEditor> editor)
    : DeskWriteDialog(context, editor->title(), editor->write(), 620), m_editor(std::move(editor))
{
    addText(QStringLiteral("Free choices add instructions only. Paid extras must link to an existing product or service "
                           "recipe; its price, tax and stock rules apply. Create extra items in Products first. Each "
                           "selection applies to every portion on that menu row."));
    ChoiceGroupEditor &e = *m_editor;
    m_main = new SearchableRecordPicker(
        QStringLiteral("Main menu item"), e.mainProduct(), e.products(), ChoiceGroupEditor::productLabel,
        [this](const QString &id) {
            // The picker is set from the editor afterwards, so it shows the item the editor
            // actually holds rather than the id just picked. Clearing m_shape forces new cards at
            // once, and offerExtras() replaces them again when the extras for the new item are
            // there.
            m_editor->chooseMainProduct(id);
            m_main->setValue(m_editor->mainProduct());
            m_shape.clear();
            rebuildOptions();
            offerExtras();
        },
        this);
    if (e.existing())
        m_main->setOnChanged({});  // the menu item of an existing group stays
    fields()->addWidget(m_main);
    m_name = hospitality_widgets::field(fields(), QStringLiteral("Group name, e.g. Cooking preference"), e.name, 60, this);
    // textEdited fires for typing but not for setText(), so filling a field from code does not
    // write back into the editor.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) { m_editor->name = text; });
    m_minimum = hospitality_widgets::field(fields(), QStringLiteral("Minimum choices (0 means optional)"), e.minimum, 0, this);
    m_minimum->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_minimum, &QLineEdit::textEdited, this, [this](const QString &text) { m_editor->minimum = text; });
    m_maximum = hospitality_widgets::field(fields(), QStringLiteral("Maximum choices (up to 10)"), e.maximum, 0, this);
    m_maximum->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_maximum, &QLineEdit::textEdited, this, [this](const QString &text) { m_editor->maximum = text; });
    m_available = new QCheckBox(QStringLiteral("Available on new orders"), this);
    m_available->setAccessibleName(m_available->text());
    m_available->setChecked(e.available);
    connect(m_available, &QCheckBox::toggled, this, [this](bool on) { m_editor->available = on; });
    fields()->addWidget(m_available);
    m_options = new QVBoxLayout;
    fields()->addLayout(m_options);
    m_addChoice = new QPushButton(QStringLiteral("Add choice"), this);
    m_addChoice->setAccessibleName(m_addChoice->text());
    m_addChoice->setProperty(ThemeRole::ButtonVariant, "outlined");
    // A push button in a dialog is auto-default unless told otherwise, and Enter in a text field
    // could then press it.
    m_addChoice->setAutoDefault(false);
    connect(m_addChoice, &QPushButton::clicked, this, [this] {
        m_editor->addOption();
        rebuildOptions();
    });
    fields()->addWidget(m_addChoice, 0, Qt::AlignLeft);
    // The main item picker is left out of this list because its state also depends on existing();
    // the redraw handler below sets it. The inputs inside the choice cards are locked by
    // rebuilding the cards.
    for (QWidget *input : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_minimum),
                           static_cast<QWidget *>(m_maximum), static_cast<QWidget *>(m_available)})
        addLockable(input);
    // The handler holds its own reference to the editor instead of this, so a save under way does
    // not depend on the dialog for its data.
    setSubmit([editor = m_editor] { return editor->save(); });
    setOnRedraw([this] {
        m_main->setEnabled(!m_editor->existing() && !m_editor->locked());
        rebuildOptions();
    });
    // The first redraw builds the cards with the extras known so far, so the dialog is usable
    // while offerExtras() is still waiting.
    redraw();
    offerExtras();
}

// Runs on by itself, as callers drop the returned task. The dialog can be closed and deleted
// during the wait, hence the check of self before any member is touched. When nothing new was
// made, the present cards stay.
QCoro::Task<> ChoiceGroupDialog::offerExtras()
{
    const QPointer<ChoiceGroupDialog> self(this);
    QCoro::Task<bool> preparing = ChoiceGroupEditor::prepareExtraChoices(m_editor);
    const bool made = co_await std::move(preparing);
    if (!self || !made)
        co_return;
    // The list of extras is not part of the shape, so without this the rebuild would find nothing
    // changed and keep pickers with the old list.
    m_shape.clear();
    rebuildOptions();
}

void ChoiceGroupDialog::rebuildOptions()
{
    // The shape is a text of all that decides how the cards are built. Two unlocked choices a and
    // b of item p1, where only b adds extra x9, give "2Up1|a:|b:x9". Label and quantity are left
    // out on purpose: typing them must not replace the field that has the focus.
    const Json &options = m_editor->options();
    QString shape = QString::number(options.size()) + QLatin1Char(m_editor->locked() ? 'L' : 'U')
                    + m_editor->mainProduct().value_or(QString());
    for (const Json &option : options)
        shape += QLatin1Char('|') + json::textAt(option, "id") + QLatin1Char(':') + json::textAt(option, "extra_product");
    // Set before the early return, so the button follows the editor even when the cards stay as
    // they are.
    m_addChoice->setEnabled(m_editor->canAddOption());
    if (shape == m_shape)
        return;
    m_shape = shape;
    // Deletion is deferred because this often runs inside a signal from a button or picker on one
    // of these very cards.
    for (QWidget *card : std::as_const(m_optionCards))
        card->deleteLater();
    m_optionCards.clear();
    for (int i = 0; i < int(options.size()); ++i) {
        QWidget *card = optionCard(i);
        m_options->addWidget(card);
        m_optionCards.append(card);
    }
}

QWidget *ChoiceGroupDialog::optionCard(int index)
{
    // This reference serves only while the card is built. The handlers keep the index instead,
    // which stays right because adding or removing a choice changes the count in the shape and so
    // yields new cards.
    const Json &option = m_editor->options().at(std::size_t(index));
    const bool locked = m_editor->locked();
    auto *card = new DeskCard(QStringLiteral("Choice %1").arg(index + 1));
    auto *column = qobject_cast<QVBoxLayout *>(card->layout());
    QLineEdit *label = hospitality_widgets::field(column, QStringLiteral("Choice label"), json::textAt(option, "label"), 60, card);
    connect(label, &QLineEdit::textEdited, this,
            [this, index](const QString &text) { m_editor->options()[std::size_t(index)]["label"] = json::toStd(text); });
    label->setEnabled(!locked);
    const QString extra = json::textAt(option, "extra_product");
    auto *picker = new SearchableRecordPicker(
        QStringLiteral("Extra product (optional)"), extra.isEmpty() ? std::nullopt : std::optional<QString>(extra),
        m_editor->extraChoices(), withPrice,
        [this, index](const QString &id) {
            m_editor->setOptionExtra(index, id);
            // The extra's id is part of the shape, so this makes a new card, with or without the
            // quantity field.
            rebuildOptions();
        },
        card);
    picker->setEnabled(!locked);
    column->addWidget(picker);
    QPushButton *preparation = card->addAction(QStringLiteral("Preparation only — no charge or stock change"), "text");
    preparation->setEnabled(!locked && !extra.isEmpty());
    connect(preparation, &QPushButton::clicked, this, [this, index] {
        m_editor->setOptionExtra(index, std::nullopt);
        rebuildOptions();
    });
    if (!extra.isEmpty()) {
        QLineEdit *quantity = hospitality_widgets::field(column, QStringLiteral("Extra quantity per main portion"),
                                                         json::textAt(option, "quantity"), 0, card);
        quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        quantity->setEnabled(!locked);
        connect(quantity, &QLineEdit::textEdited, this,
                [this, index](const QString &text) { m_editor->options()[std::size_t(index)]["quantity"] = json::toStd(text); });
    }
    // The last remaining choice gets no remove button, so the dialog cannot empty the group.
    if (m_editor->options().size() > 1) {
        QPushButton *remove = card->addAction(QStringLiteral("Remove choice"), "text");
        remove->setEnabled(!locked);
        connect(remove, &QPushButton::clicked, this, [this, index] {
            m_editor->removeOption(index);
            rebuildOptions();
        });
    }
    return card;
}

QCoro::Task<bool> openChoiceGroupDialog(QWidget *context, std::shared_ptr<Api> api, CompactList products,
                                        std::optional<Json> group)
{
    auto editor = std::make_shared<ChoiceGroupEditor>(std::move(api), std::move(products), std::move(group));
    auto *dialog = new ChoiceGroupDialog(context, editor);
    // The dialog deletes itself on closing, so the answer is taken from the task's result and not
    // from the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> running = dialog->run();
    co_return co_await std::move(running) == QDialog::Accepted;
}
