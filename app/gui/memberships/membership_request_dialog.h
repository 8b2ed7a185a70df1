#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/memberships/membership_request.h"
#include "gui/records/sheet_dialog.h"

class Api;
class MembershipDesk;
class QLabel;
class QPushButton;

// The memberships desk's request dialog ("form"): 560 pixels of the caller's inputs and the
// error text over the window, "Close" and the primary button ("Confirm", "Saving…", "Retry same
// request"). A tap outside does not close it and nothing closes it while the request is in
// flight. The caller's inputs are locked (through lockInputs) while sending and once a body is
// kept for an identical retry.
class MembershipRequestDialog : public SheetDialog {
    Q_OBJECT
public:
    MembershipRequestDialog(QWidget *context, std::shared_ptr<Api> api, const QString &title,
                            std::unique_ptr<MembershipRequest> request, QWidget *inputs,
                            std::function<void(bool locked)> lockInputs);

    const MembershipRequest &request() const { return *m_request; }
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *closeButton() const { return m_close; }
    QLabel *errorLabel() const { return m_error; }

    QCoro::Task<> confirm();

private:
    void redraw();

    std::shared_ptr<Api> m_api;
    std::unique_ptr<MembershipRequest> m_request;
    std::function<void(bool)> m_lockInputs;
    QLabel *m_error = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_primary = nullptr;
};

// The request dialog of the desk: what the form sends, where, and its inputs.
struct MembershipForm {
    QString title;
    QString path;
    bool put = false;
    QWidget *inputs = nullptr;                         // taken by the dialog
    std::function<void(bool locked)> lockInputs;
    std::function<Json()> payloadBuilder;              // throws AppError to refuse the inputs
};

// Shows the form over the page and, once it has closed for any reason (sent or closed), waits
// for the session refresh and reloads the desk's view. Answers whether the request was sent.
QCoro::Task<bool> runMembershipForm(QWidget *page, MembershipDesk *desk, MembershipForm form);

// The dialog shown by runMembershipForm, for tests: the last one opened while it is open.
MembershipRequestDialog *openMembershipForm();
