/*
 * Shows one membership request as a dialog with the caller's inputs, an error line and two
 * buttons, and lets the desk follow up after it closes. The request object holds the state of the
 * send and redraw copies it into the widgets, so a change of state needs a redraw to be seen. A
 * confirm that succeeds finishes the dialog; one that fails leaves it open.
 */
#include "gui/memberships/membership_request_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/memberships/membership_desk.h"
#include "core/api.h"
#include "core/apply_theme.h"

namespace {

QPointer<MembershipRequestDialog> g_open;

}  // namespace

MembershipRequestDialog::MembershipRequestDialog(QWidget *context, std::shared_ptr<Api> api, const QString &title,
                                                 std::unique_ptr<MembershipRequest> request, QWidget *inputs,
                                                 std::function<void(bool)> lockInputs)
    : SheetDialog(context), m_api(std::move(api)), m_request(std::move(request)), m_lockInputs(std::move(lockInputs))
{
    setObjectName(QStringLiteral("membership-form"));
    setWindowTitle(title);
    setAccessibleName(title);
    setClosesOnOutsideTap(false);
    // The guard answers false while a send is running; the Close button makes the same check
    // itself.
    setDismissGuard([this] { return !m_request->saving(); });

    auto *outer = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 3);
    heading->setFont(font);
    outer->addWidget(heading);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setFixedWidth(560);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // The dialog takes ownership of the inputs here, so they are deleted with it.
    inputs->setParent(content);
    column->addWidget(inputs);
    m_error = new QLabel(content);
    m_error->setObjectName(QStringLiteral("membership-form-error"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(context).scheme.error.name()));
    column->addWidget(m_error);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    m_close->setProperty(ThemeRole::ButtonVariant, "text");
    m_primary = buttons->addButton(QStringLiteral("Confirm"), QDialogButtonBox::AcceptRole);
    m_close->setAutoDefault(false);
    m_primary->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (!m_request->saving())
            finish(QDialog::Rejected);
    });
    // The returned task is dropped, yet the coroutine runs on, which is why confirm checks that
    // the dialog still exists.
    connect(m_primary, &QPushButton::clicked, this, [this] { confirm(); });
    outer->addWidget(buttons);
    // A height hint of 500 is used as it is; one of 800 is cut to 640.
    resize(600, qMin(640, sizeHint().height()));
    // Needs the error line and both buttons, so it comes last.
    redraw();
}

void MembershipRequestDialog::redraw()
{
    // Calling an empty function would throw, so a form may leave the lock out. Inputs follow
    // locked() while the buttons follow saving(), so the two can differ.
    if (m_lockInputs)
        m_lockInputs(m_request->locked());
    const std::optional<QString> &error = m_request->errorText();
    m_error->setText(error.value_or(QString()));
    m_error->setAccessibleName(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_close->setEnabled(!m_request->saving());
    m_primary->setText(m_request->primaryLabel());
    m_primary->setAccessibleName(m_request->primaryLabel());
    m_primary->setEnabled(!m_request->saving());
}

QCoro::Task<> MembershipRequestDialog::confirm()
{
    if (m_request->saving())
        co_return;
    const QPointer<MembershipRequestDialog> self(this);
    // Started but not yet awaited: a QCoro task runs at once up to its first suspension, so the
    // redraw can show the sending state before the wait.
    QCoro::Task<bool> sending = m_request->confirm(m_api);
    redraw();
    const bool sent = co_await std::move(sending);
    // The dialog may be deleted during the wait, and no member may be touched after that.
    if (!self)
        co_return;
    if (sent) {
        finish(QDialog::Accepted);
        co_return;
    }
    redraw();
}

QCoro::Task<bool> runMembershipForm(QWidget *page, MembershipDesk *desk, MembershipForm form)
{
    const QPointer<QWidget> pageAlive(page);
    const QPointer<MembershipDesk> deskAlive(desk);
    auto request = std::make_unique<MembershipRequest>(form.path, form.put, std::move(form.payloadBuilder),
                                                       desk->describe());
    auto *dialog = new MembershipRequestDialog(page, desk->api(), form.title, std::move(request), form.inputs,
                                               std::move(form.lockInputs));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    g_open = dialog;
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    // Without the page or desk there is nothing to follow up, but the result is still answered.
    if (!pageAlive || !deskAlive)
        co_return result == QDialog::Accepted;
    QCoro::Task<> following = desk->afterDialog();
    co_await std::move(following);
    co_return result == QDialog::Accepted;
}

MembershipRequestDialog *openMembershipForm()
{
    return g_open.data();
}
