#pragma once

#include <QHash>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/management/erp_forms.h"
#include "gui/kit/desk_write_dialog.h"

class QComboBox;
class QLineEdit;

// One ERP action form: a text input or a drop-down per field (label, help line), the error line,
// "Cancel" and "Save". Every save rebuilds the body from the inputs and sends it with the client
// identifier made when the form opened; the inputs stay as the user left them after a refusal.
// While a request is in flight the form stays open with its inputs disabled.
class ErpActionFormDialog : public DeskWriteDialog {
    Q_OBJECT
public:
    ErpActionFormDialog(QWidget *context, ErpForm form, std::shared_ptr<Api> api);

    const ErpActionForm &action() const { return m_action; }
    QLineEdit *textInput(const QString &key) const { return m_texts.value(key); }
    QComboBox *choiceInput(const QString &key) const { return m_choices.value(key); }
    // The values a save sends now: text as typed, a drop-down's stored choice.
    QHash<QString, QString> values() const;

    // Shows the form over the page and completes once it has closed, whatever closed it.
    static QCoro::Task<> open(QWidget *context, ErpForm form, std::shared_ptr<Api> api);

private:
    ErpActionForm m_action;
    QHash<QString, QLineEdit *> m_texts;
    QHash<QString, QComboBox *> m_choices;
    QHash<QString, QString> m_chosen;
};

// Test seam: called with every form just after it opened, so a test can fill and press it.
namespace erp_form_seam {
void setOnOpen(std::function<void(ErpActionFormDialog *)> onOpen);
}
