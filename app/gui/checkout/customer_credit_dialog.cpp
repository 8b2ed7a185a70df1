/*
 * Shows a customer's credit account in a sheet and, when manage is set, a form that records
 * repayments. The shared CustomerCredit object holds the state: the widgets' signals pass input to
 * it, its changed hook calls render(), and render() copies its state back into the widgets. The
 * statement part is rebuilt only when the statement differs from the one last drawn.
 * showCustomerCredit() runs the dialog and turns its result code into a yes or no.
 */
#include "gui/checkout/customer_credit_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"
#include "gui/kit/labelled.h"
#include "gui/kit/message_bar.h"
#include "gui/kit/spoken_text.h"

namespace {

// Plain text matters because the labels show data such as customer names: by default QLabel
// guesses the format and could read a name containing tags as rich text.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

}  // namespace

CustomerCreditDialog::CustomerCreditDialog(std::shared_ptr<Api> api, Json customer, bool manage, QWidget *context)
    : SheetDialog(context)
{
    setObjectName(QStringLiteral("customerCreditDialog"));
    // The hooks hold a QPointer instead of this because the account is shared and may outlive the
    // dialog; a hook called after that finds null and does nothing.
    QPointer<CustomerCreditDialog> self(this);
    CustomerCredit::Hooks hooks;
    hooks.changed = [self] {
        if (self)
            self->render();
    };
    hooks.message = [self](const QString &text) {
        if (self)
            message(self, text);
    };
    // The api is moved since it isn't needed again, but customer must stay intact here because its
    // name is read for the window title below.
    m_account = CustomerCredit::create(std::move(api), customer, manage, std::move(hooks));
    setWindowTitle(json::textAt(customer, "name") + QStringLiteral(" — account"));
    setAccessibleName(windowTitle());
    // Nothing closes it while a repayment is saving or its outcome is open.
    setDismissGuard([self] { return self && self->m_account->mayClose(); });
    const AppTheme theme = themeOf(context);

    auto *outer = new QVBoxLayout(this);
    auto *heading = plainLabel(windowTitle(), this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(20);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    outer->addWidget(heading);
    m_progress = new QProgressBar(this);
    // A range of 0 to 0 makes the bar a busy indicator without a percentage; render() shows it
    // while the account is loading.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Loading statement"));
    outer->addWidget(m_progress);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    // The statement has a container of its own, so renderStatement() can empty its layout without
    // touching the repayment form below.
    m_statement = new QWidget(body);
    m_statementColumn = new QVBoxLayout(m_statement);
    m_statementColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_statement);

    // The form widgets are created only with manage and stay null otherwise. render() uses them
    // without null checks whenever account.manage() is true, so that value has to agree with this
    // flag.
    if (manage) {
        column->addWidget(divider(body));
        auto *title = plainLabel(QStringLiteral("Record a repayment"), body);
        title->setStyleSheet(QStringLiteral("font-weight: 600;"));
        column->addWidget(title);
        m_amount = new QLineEdit(body);
        m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        addLabelled(column, QStringLiteral("Amount received (KES)"), m_amount);
        m_method = new QComboBox(body);
        // Each choice has a shown text and a separate data value. For "M-Pesa" the account
        // receives "mpesa", so the wording can change without changing what is recorded.
        m_method->addItem(QStringLiteral("cash"), QStringLiteral("cash"));
        m_method->addItem(QStringLiteral("M-Pesa"), QStringLiteral("mpesa"));
        m_method->addItem(QStringLiteral("bank"), QStringLiteral("bank"));
        m_method->addItem(QStringLiteral("card"), QStringLiteral("card"));
        addLabelled(column, QStringLiteral("Payment method"), m_method);
        m_reference = new QLineEdit(body);
        m_reference->setMaxLength(CustomerCredit::ReferenceLimit);
        addLabelled(column, QStringLiteral("Payment reference (optional)"), m_reference);
        column->addWidget(plainLabel(QStringLiteral("M-Pesa, bank and card payments are recorded manually. Confirm "
                                                    "receipt of the money first."),
                                     body));
        m_uncertain = plainLabel(QString::fromLatin1(CustomerCredit::UncertainText), body);
        m_uncertain->setStyleSheet(QStringLiteral("color: #9A6400; font-weight: 600;"));
        column->addWidget(m_uncertain);
        // textEdited fires for the user's typing but not for setText(), so the texts render()
        // writes back don't return here as new input.
        connect(m_amount, &QLineEdit::textEdited, this, [this](const QString &text) { m_account->setAmount(text); });
        connect(m_reference, &QLineEdit::textEdited, this, [this](const QString &text) { m_account->setReference(text); });
        // Connected after the items are added, so selecting the first item during filling doesn't
        // reach the account. The account's starting method therefore has to match that first item,
        // cash.
        connect(m_method, &QComboBox::currentIndexChanged, this,
                [this] { m_account->setMethod(m_method->currentData().toString()); });
    }
    // Created in both modes, since render() and errorText() use it whether or not the form exists.
    m_error = plainLabel(QString(), body);
    m_error->setObjectName(QStringLiteral("credit-error"));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
    column->addWidget(m_error);
    column->addStretch(1);
    scroll->setWidget(body);
    // QScrollArea::setWidget() switches on the body's background filling, so it is turned off
    // after that call; done earlier, it would be undone and the sheet's background would be
    // covered.
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    buttons->addWidget(m_close);
    buttons->addWidget(m_refresh);
    buttons->addStretch(1);
    if (manage) {
        m_edit = new QPushButton(QStringLiteral("Edit customer"), this);
        m_main = new QPushButton(this);
        buttons->addWidget(m_edit);
        buttons->addWidget(m_main);
    }
    // Without manage the last two pointers are null and are skipped.
    for (QPushButton *button : {m_close, m_refresh, m_edit, m_main}) {
        if (!button)
            continue;
        // Push buttons in a dialog are auto-default, so without this Enter in the amount or
        // reference field could press one of them, such as Close.
        button->setAutoDefault(false);
        if (button != m_main)
            button->setProperty(ThemeRole::ButtonVariant, QStringLiteral("text"));
    }
    outer->addLayout(buttons);
    resize(520, 640);

    // The handler asks mayClose() again at the click and doesn't rest on the enabled state that
    // render() last set.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_account->mayClose())
            finish(QDialog::Rejected);
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_account->load(); });
    if (manage) {
        connect(m_edit, &QPushButton::clicked, this, [this] {
            // Accepted is the code for "Edit customer"; Close finishes with Rejected.
            // showCustomerCredit() tells the two apart by this alone.
            if (m_account->mayClose())
                finish(QDialog::Accepted);
        });
        connect(m_main, &QPushButton::clicked, this, [this] { m_account->repay(); });
    }
    // Every widget must exist by now, because render() and the changed hook reach into them. The
    // first render() also gives the main button its text, and load() then starts fetching the
    // statement.
    render();
    m_account->load();
}

CustomerCreditDialog::~CustomerCreditDialog()
{
    // Others may still share the account, so releasing the pointer need not end it; it is closed
    // explicitly.
    m_account->close();
}

QString CustomerCreditDialog::errorText() const
{
    // isVisibleTo() asks whether the label would show if the dialog did, so the answer is right
    // even before the dialog is on screen.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

QStringList CustomerCreditDialog::statementTexts() const
{
    QStringList texts;
    // findChildren() returns children in creation order, which matches top to bottom because
    // renderStatement() adds each label to the layout as soon as it creates it. Keep that order
    // when adding lines.
    for (const QLabel *label : m_statement->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

void CustomerCreditDialog::renderStatement()
{
    const std::optional<Json> &statement = m_account->statement();
    // With no statement, whatever was drawn before stays in place. With an equal one the labels
    // are kept, so a render() caused by typing an amount doesn't rebuild the whole list.
    if (!statement || m_drawnStatement == statement)
        return;
    m_drawnStatement = statement;
    // takeAt() hands over the layout item but doesn't delete its widget, so both are deleted; the
    // loop ends when the layout is empty and takeAt() returns null. Deleting at once works because
    // these are labels and lines, which never start a render() themselves.
    while (QLayoutItem *item = m_statementColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppTheme theme = themeOf(this);
    auto *outstanding = plainLabel(m_account->outstandingLine(), m_statement);
    QFont large = outstanding->font();
    large.setPixelSize(22);
    large.setWeight(QFont::DemiBold);
    outstanding->setFont(large);
    m_statementColumn->addWidget(outstanding);
    m_statementColumn->addWidget(plainLabel(m_account->creditLimitLine(), m_statement));
    m_statementColumn->addWidget(divider(m_statement));
    auto *heading = plainLabel(QStringLiteral("Account statement"), m_statement);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    m_statementColumn->addWidget(heading);
    const Json &entries = json::at(*statement, "entries");
    // An empty array gets the placeholder alone, since the loop below then adds nothing.
    if (!entries.is_array() || entries.empty())
        m_statementColumn->addWidget(plainLabel(QStringLiteral("No credit transactions yet."), m_statement));
    for (const Json &entry : entries) {
        const CustomerCredit::EntryView view = CustomerCredit::entryView(entry);
        auto *title = plainLabel(view.title, m_statement);
        title->setStyleSheet(QStringLiteral("font-weight: 600; margin-top: 6px;"));
        m_statementColumn->addWidget(title);
        auto *lines = plainLabel(view.lines.join(u'\n'), m_statement);
        lines->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
        m_statementColumn->addWidget(lines);
    }
}

// Brings every widget in line with the account. It can run at any time and any number of times,
// because it derives everything from the account's current state and keeps no other progress.
void CustomerCreditDialog::render()
{
    const CustomerCredit &account = *m_account;
    m_progress->setVisible(account.loading());
    renderStatement();
    showSpokenText(m_error, account.error());
    m_close->setEnabled(account.mayClose());
    m_refresh->setEnabled(account.refreshEnabled());
    if (account.manage()) {
        m_edit->setEnabled(account.mayClose());
        m_main->setText(account.mainButtonText());
        m_main->setAccessibleName(m_main->text());
        m_main->setEnabled(account.mainButtonEnabled());
        m_amount->setEnabled(account.amountEnabled());
        m_method->setEnabled(account.choicesEnabled());
        m_reference->setEnabled(account.choicesEnabled());
        // setText() moves the cursor to the end, so the field is written only when it differs. If
        // the user inserts a 2 into "150" to make "1250" and the account holds the same text, the
        // cursor stays after the 2.
        if (m_amount->text() != account.amount())
            m_amount->setText(account.amount());
        if (m_reference->text() != account.reference())
            m_reference->setText(account.reference());
        m_uncertain->setVisible(account.showsUncertainNote());
    }
    // Repeated on each render because the main button's text can change, and its spoken name has
    // to follow.
    for (QPushButton *button : {m_close, m_refresh, m_edit, m_main}) {
        if (button)
            button->setAccessibleName(button->text());
    }
}

QCoro::Task<bool> showCustomerCredit(QWidget *context, std::shared_ptr<Api> api, Json customer, bool manage)
{
    QPointer<QWidget> caller(context);
    // A null context opens nothing and counts as not choosing to edit.
    if (!caller)
        co_return false;
    auto *dialog = new CustomerCreditDialog(std::move(api), std::move(customer), manage, caller);
    // The dialog deletes itself once closed, so the answer is taken from the awaited result code
    // and the dialog isn't touched afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    co_return result == QDialog::Accepted;
}
