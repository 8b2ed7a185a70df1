#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/records/business_action_form_state.h"
#include "gui/records/sheet_dialog.h"

class Api;
class QLabel;
class QPushButton;

// The dialog of businessActionForm (business_action_form.h): one control per field, the error
// line with the retry note, "Close" and the confirm button. A click outside does not close it;
// nothing closes it while a request runs.
class BusinessActionFormDialog : public SheetDialog {
    Q_OBJECT
public:
    BusinessActionFormDialog(QWidget *context, std::shared_ptr<Api> api, const QString &title,
                             const QString &explanation, std::unique_ptr<BusinessActionFormState> state);

    const BusinessActionFormState &state() const { return *m_state; }
    // The control of a field by its key (a QLineEdit, QComboBox, QCheckBox or QPushButton).
    QWidget *control(const QString &key) const { return m_controls.value(key); }
    QLabel *errorLabel() const { return m_error; }
    QLabel *explanationLabel() const { return m_explanation; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *confirmButton() const { return m_confirm; }

    // What the confirm button does.
    QCoro::Task<> confirm();
    // What a datetime field's button does: a date, then a time.
    QCoro::Task<> pickDateTime(QString key);

private:
    QWidget *buildControl(const ActionField &field, QWidget *parent);
    void redraw();

    std::shared_ptr<Api> m_api;
    std::unique_ptr<BusinessActionFormState> m_state;
    QHash<QString, QWidget *> m_controls;
    QLabel *m_explanation = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_confirm = nullptr;
};
