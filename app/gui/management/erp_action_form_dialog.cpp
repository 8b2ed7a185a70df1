/*
 * Turns an ErpForm into a dialog with one input per field and sends the entries through an
 * ErpActionForm. Drop-down choices are recorded in m_chosen as the user makes them, while text is
 * read from the inputs only when values() is called; each save calls it afresh, so a second
 * attempt sends what the inputs hold then. open() wraps construction, display and waiting for the
 * close.
 */
#include "gui/management/erp_action_form_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"
#include "gui/kit/labelled.h"

namespace erp_form_seam {
namespace {
std::function<void(ErpActionFormDialog *)> g_onOpen;
}
void setOnOpen(std::function<void(ErpActionFormDialog *)> onOpen)
{
    g_onOpen = std::move(onOpen);
}
}  // namespace erp_form_seam

// The base class is initialised before m_action, so form.title is read before the form is moved
// away. The body must use m_action.form(), never the emptied parameter.
ErpActionFormDialog::ErpActionFormDialog(QWidget *context, ErpForm form, std::shared_ptr<Api> api)
    : DeskWriteDialog(context, form.title, nullptr, 480), m_action(std::move(form), std::move(api))
{
    bindWrite(m_action.write());
    setClosesOnOutsideTap(true);
    closeButton()->setText(QStringLiteral("Cancel"));
    closeButton()->setAccessibleName(QStringLiteral("Cancel"));
    QLabel *title = addText(m_action.form().title);
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    bold.setPixelSize(18);
    title->setFont(bold);
    const QColor muted = themeOf(context).scheme.onSurfaceVariant;
    for (const ErpField &field : m_action.form().fields) {
        QWidget *input = nullptr;
        if (field.options) {
            auto *box = new QComboBox(this);
            for (const Json &option : *field.options) {
                const QString name = json::textAt(option, "name");
                box->addItem(box->fontMetrics().elidedText(name, Qt::ElideRight, 420), json::textAt(option, "id"));
                box->setItemData(box->count() - 1, name, Qt::ToolTipRole);
            }
            // Without an initial value the box starts with nothing selected, so the first option
            // is not taken for a choice of the user.
            box->setCurrentIndex(field.initial.isEmpty() ? -1 : box->findData(field.initial));
            m_chosen.insert(field.key, field.initial);
            const QString key = field.key;
            // activated fires for user choices only; a test that calls setCurrentIndex leaves
            // m_chosen unchanged.
            connect(box, &QComboBox::activated, this,
                    [this, box, key](int index) { m_chosen.insert(key, index < 0 ? QString() : box->itemData(index).toString()); });
            m_choices.insert(field.key, box);
            input = box;
        } else {
            auto *line = new QLineEdit(field.initial, this);
            m_texts.insert(field.key, line);
            input = line;
        }
        addLabelled(fields(), field.label, input);
        addLockable(input);
        if (!field.help.isEmpty()) {
            auto *help = new QLabel(field.help, this);
            help->setWordWrap(true);
            help->setAccessibleName(field.help);
            help->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
            QFont small = help->font();
            small.setPixelSize(12);
            help->setFont(small);
            fields()->addWidget(help);
        }
    }
    setSubmit([this]() -> QCoro::Task<bool> {
        QCoro::Task<bool> saving = m_action.save(values());
        co_return co_await std::move(saving);
    });
    redraw();
}

QHash<QString, QString> ErpActionFormDialog::values() const
{
    // Text is added untrimmed over a copy of the choices; if both held the same key, the text
    // would win.
    QHash<QString, QString> out = m_chosen;
    for (auto it = m_texts.begin(); it != m_texts.end(); ++it)
        out.insert(it.key(), it.value()->text());
    return out;
}

QCoro::Task<> ErpActionFormDialog::open(QWidget *context, ErpForm form, std::shared_ptr<Api> api)
{
    auto *dialog = new ErpActionFormDialog(context, std::move(form), std::move(api));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The zero timer fires on a later turn of the event loop, after run() has been called below.
    // With the dialog as context, the call is dropped if the dialog is gone by then.
    if (erp_form_seam::g_onOpen)
        QTimer::singleShot(0, dialog, [dialog] { erp_form_seam::g_onOpen(dialog); });
    QCoro::Task<int> running = dialog->run();
    co_await std::move(running);
}
