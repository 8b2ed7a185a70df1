/*
 * Runs the form that creates or edits one record. showRecordForm() loads the branches if the kind
 * needs them, opens the dialog and waits for its result. Inside the dialog, edits flow from the
 * widgets into m_state, save() takes the request from m_state and reports the outcome back to it,
 * and redraw() carries the state to the widgets. The coroutines give up control at each co_await,
 * so what may have changed or been destroyed meanwhile is checked again before it is used.
 */
#include "gui/records/record_form_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/records/record_form_state.h"
#include "base/records/write_request.h"
#include "base/net/api.h"
#include "base/util/app_error.h"
#include "gui/kit/apply_theme.h"
#include "base/net/http_address.h"
#include "gui/kit/message_bar.h"
#include "base/util/page_label.h"
#include "base/session/session.h"
#include "base/session/request_scope.h"
#include "gui/records/dialog_parts.h"
#include "gui/records/sheet_dialog.h"

namespace {

const QString BusinessChanged = QStringLiteral("Business changed. Close this form and reopen it.");

// Buttons and labels with a buddy treat a single "&" as a shortcut mark, so "Food & Drink" has to
// be passed as "Food && Drink". Accessible names take the unescaped text.
QString escaped(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QComboBox *branchChoice(const Json &branches, QWidget *parent)
{
    auto *choice = new QComboBox(parent);
    // The id travels as item data, so the handlers and choose() work by id and two branches with
    // the same name stay distinct.
    for (const Json &branch : branches)
        choice->addItem(json::textAt(branch, "name"), json::textAt(branch, "id"));
    // The width follows the minimum length set below rather than the longest branch name, so a
    // long name does not widen the form.
    choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choice->setMinimumContentsLength(20);
    return choice;
}

// A combo box selects its first item by itself once it is filled. Index -1 clears that, so the
// form does not show a branch the state never received. findData() also gives -1 for an id that is
// not in the list: with ids a, b and c, "b" selects index 1 and "x" selects nothing.
void choose(QComboBox *choice, const std::optional<QString> &id)
{
    choice->setCurrentIndex(id ? choice->findData(*id) : -1);
}

// The dialog of one form: its widgets write into the state at once; "Save" runs the save.
class RecordFormDialog : public SheetDialog {
public:
    // opened: the sign-in and business the form was opened for; it saves only for them.
    RecordFormDialog(QWidget *context, RequestScope opened, RecordFormState state, DescribeFunction describe)
        : SheetDialog(context), m_opened(std::move(opened)), m_state(std::move(state)), m_describe(std::move(describe))
    {
        setObjectName(QStringLiteral("record-form"));
        setWindowTitle(m_state.title());
        // While a save is running the guard answers false, since the outcome is still to be shown
        // in this dialog.
        setDismissGuard([this] { return !m_state.saving(); });
        // build() has to come first: redraw() uses the error line and both buttons without a null
        // check.
        build();
        redraw();
    }

    QCoro::Task<> save();

private:
    void build();
    void redraw();
    QCoro::Task<bool> confirmSaveAgain();

    RequestScope m_opened;
    RecordFormState m_state;
    DescribeFunction m_describe;
    // Stays null when the form has no branch field; redraw() tests for that. The opening stock
    // widgets below likewise exist only if the state offers them.
    QComboBox *m_expenseBranch = nullptr;
    QCheckBox *m_opening = nullptr;
    QWidget *m_openingBox = nullptr;
    QComboBox *m_openingBranch = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

// Called once, from the constructor. Each input starts with the value the state holds and writes
// every edit back, so save() never has to read a widget.
void RecordFormDialog::build()
{
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setMinimumWidth(460);
    auto *column = new QVBoxLayout(content);
    for (const RecordFormState::Field &field : m_state.fields()) {
        // The handlers below outlive this loop, so they capture their own copy of the key instead
        // of a reference to the field.
        const QString key = field.key;
        if (field.isBranchChoice) {
            auto *label = new QLabel(QStringLiteral("Branch"), content);
            m_expenseBranch = branchChoice(m_state.branches(), content);
            m_expenseBranch->setObjectName(QStringLiteral("field-branch"));
            m_expenseBranch->setAccessibleName(QStringLiteral("Branch"));
            m_expenseBranch->setAccessibleDescription(QStringLiteral("Choose where this expense was incurred."));
            label->setBuddy(m_expenseBranch);
            choose(m_expenseBranch, m_state.expenseBranch());
            // activated fires only when the user picks an item, not when choose() sets the index
            // from code.
            connect(m_expenseBranch, &QComboBox::activated, this, [this](int index) {
                m_state.setExpenseBranch(m_expenseBranch->itemData(index).toString());
            });
            auto *help = new QLabel(QStringLiteral("Choose where this expense was incurred."), content);
            column->addWidget(label);
            column->addWidget(m_expenseBranch);
            column->addWidget(help);
        } else if (field.isSwitch) {
            auto *toggle = new QCheckBox(escaped(label(key)), content);
            toggle->setObjectName(QStringLiteral("field-") + key);
            toggle->setAccessibleName(label(key));
            toggle->setChecked(m_state.switchOn(key));
            connect(toggle, &QCheckBox::toggled, this, [this, key](bool on) { m_state.setSwitch(key, on); });
            column->addWidget(toggle);
        } else {
            auto *label = new QLabel(escaped(field.description), content);
            auto *input = new QLineEdit(m_state.text(key), content);
            input->setObjectName(QStringLiteral("field-") + key);
            input->setAccessibleName(field.description);
            label->setBuddy(input);
            connect(input, &QLineEdit::textEdited, this, [this, key](const QString &text) { m_state.setText(key, text); });
            // The returned task is dropped on purpose: a QCoro task starts at once and runs on
            // without its handle. save() deals with its own failures, as nobody awaits it here.
            connect(input, &QLineEdit::returnPressed, this, [this] { save(); });
            column->addWidget(label);
            column->addWidget(input);
        }
    }
    if (!m_state.note().isEmpty()) {
        auto *note = new QLabel(m_state.note(), content);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    if (m_state.offersOpeningStock()) {
        m_opening = new QCheckBox(QStringLiteral("Add stock already owned"), content);
        m_opening->setObjectName(QStringLiteral("field-opening_stock"));
        m_opening->setAccessibleName(m_opening->text());
        column->addWidget(m_opening);
        m_openingBox = new QWidget(content);
        auto *inner = new QVBoxLayout(m_openingBox);
        inner->setContentsMargins(0, 0, 0, 0);
        auto *branchLabel = new QLabel(QStringLiteral("Opening stock branch"), m_openingBox);
        m_openingBranch = branchChoice(m_state.branches(), m_openingBox);
        m_openingBranch->setObjectName(QStringLiteral("field-opening_branch"));
        m_openingBranch->setAccessibleName(branchLabel->text());
        branchLabel->setBuddy(m_openingBranch);
        choose(m_openingBranch, m_state.openingBranch());
        connect(m_openingBranch, &QComboBox::activated, this, [this](int index) {
            m_state.setOpeningBranch(m_openingBranch->itemData(index).toString());
        });
        auto *quantityLabel = new QLabel(QStringLiteral("Opening stock quantity"), m_openingBox);
        auto *quantity = new QLineEdit(m_state.openingQuantity(), m_openingBox);
        quantity->setObjectName(QStringLiteral("field-opening_quantity"));
        quantity->setAccessibleName(quantityLabel->text());
        // This only guides input methods such as on-screen keyboards; the text goes to the state
        // as typed.
        quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        quantityLabel->setBuddy(quantity);
        connect(quantity, &QLineEdit::textEdited, this, [this](const QString &text) { m_state.setOpeningQuantity(text); });
        inner->addWidget(branchLabel);
        inner->addWidget(m_openingBranch);
        inner->addWidget(quantityLabel);
        inner->addWidget(quantity);
        column->addWidget(m_openingBox);
        // The box with branch and quantity is shown or hidden only in redraw(), so the switch has
        // to call it after changing the state.
        connect(m_opening, &QCheckBox::toggled, this, [this](bool on) {
            m_state.setOpeningStock(on);
            redraw();
        });
    }
    m_error = dialog_parts::errorLine(content, QStringLiteral("form-error"));
    column->addWidget(m_error);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_cancel = dialog_parts::addButton(buttons, QStringLiteral("Cancel"), QDialogButtonBox::RejectRole, "text");
    m_save = dialog_parts::addButton(buttons, QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_state.saving())
            finish(QDialog::Rejected);
    });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    outer->addWidget(buttons);
    resize(540, 620);
}

// Must follow each state change that affects the error, the buttons or the opening stock box,
// because nothing here watches the state. Text inputs are left out, as they already show what was
// typed.
void RecordFormDialog::redraw()
{
    const bool saving = m_state.saving();
    if (m_expenseBranch)
        m_expenseBranch->setEnabled(!saving);
    if (m_openingBox)
        m_openingBox->setVisible(m_state.openingStock());
    dialog_parts::showError(m_error, m_state.error());
    m_cancel->setEnabled(!saving);
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    m_save->setAccessibleName(m_save->text());
}

// Asks before a repeat that could create a duplicate. Only the "Save again" button yields
// Accepted; any other result counts as no. The question deletes itself on closing, so nothing but
// the returned number is used after the wait.
QCoro::Task<bool> RecordFormDialog::confirmSaveAgain()
{
    auto *question = new SheetDialog(this);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setObjectName(QStringLiteral("save-again-question"));
    question->setWindowTitle(QStringLiteral("Save again?"));
    auto *column = new QVBoxLayout(question);
    auto *text = new QLabel(QStringLiteral("The last save got no clear answer and may already have created this "
                                           "record. Saving again can create it twice."),
                            question);
    text->setWordWrap(true);
    column->addWidget(text);
    auto *buttons = new QDialogButtonBox(question);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton *again = buttons->addButton(QStringLiteral("Save again"), QDialogButtonBox::AcceptRole);
    connect(cancel, &QPushButton::clicked, question, [question] { question->finish(QDialog::Rejected); });
    connect(again, &QPushButton::clicked, question, [question] { question->finish(QDialog::Accepted); });
    column->addWidget(buttons);
    QCoro::Task<int> asking = question->run();
    const int answer = co_await std::move(asking);
    co_return answer == QDialog::Accepted;
}

QCoro::Task<> RecordFormDialog::save()
{
    if (m_state.saving())
        co_return;
    // The dialog can be deleted while this coroutine is suspended. The pointer then turns null,
    // whereas "this" would dangle.
    const QPointer<RecordFormDialog> self(this);
    if (m_state.mayAlreadyBeSaved()) {
        QCoro::Task<bool> asking = confirmSaveAgain();
        const bool again = co_await std::move(asking);
        // self is tested first because m_state belongs to the dialog. saving() is tested again
        // because it is still false while the question is open, so another save may have started.
        if (!self || !again || m_state.saving())
            co_return;
    }
    m_state.setSaving(true);
    m_state.setError(QString());
    redraw();
    // Checked after the question, since the business may have been switched while it was open. The
    // entries belong to the business the form was opened for, so nothing is sent for another one.
    if (!m_opened.sameBusiness()) {
        m_state.refused(BusinessChanged);
        redraw();
        co_return;
    }
    Json body;
    // body() throws an AppError when it refuses the entries. Nothing has been sent at that point,
    // so this goes to refused() and not to failed().
    try {
        body = m_state.body();
    } catch (const AppError &refusal) {
        m_state.refused(refusal.text());
        redraw();
        co_return;
    }
    // These are taken before the wait: the shared pointer keeps the Api alive for the request even
    // if the dialog is gone.
    const std::shared_ptr<Api> api = m_opened.api();
    const QString path = m_state.path();
    const bool creating = m_state.creating();
    // The exception is kept rather than handled in the catch block, so that one test of self
    // covers both success and failure before m_state is touched.
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> sending = api->writeRecord(creating ? "POST" : "PATCH", path, std::move(body));
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The status goes along with the text because the described message alone does not tell
        // the state how the server answered.
        m_state.failed(m_describe(failure), WriteRequest::statusOf(failure));
        redraw();
        co_return;
    }
    m_state.succeeded();
    // The only place where this dialog finishes as Accepted, and so the only way showRecordForm()
    // answers true.
    finish(QDialog::Accepted);
}

}  // namespace

// Answers false without showing anything if there is no session, no Api or the kind is not served.
// Kind, record and describe are taken by value because they must survive the waits.
QCoro::Task<bool> showRecordForm(QWidget *context, Session *session, QString kind, std::optional<Json> record,
                                 DescribeFunction describe)
{
    if (!session || !session->api() || !RecordFormState::serves(kind))
        co_return false;
    // Captured before the first wait, so later checks compare against the moment the form was
    // requested.
    const RequestScope opened(session, context);
    // A throwaway state with no branches, used only to ask whether the list must be loaded. It
    // gets a copy of the record; the original is moved into the real state below.
    RecordFormState probe(kind, record, Json::array(), std::nullopt);
    Json branches = Json::array();
    if (probe.needsBranches()) {
        try {
            QCoro::Task<Json> loading = opened.api()->list(http::apiPath({QStringLiteral("branches")}));
            branches = co_await std::move(loading);
        } catch (...) {
            // context may have been destroyed during the load, so the failure is shown only while
            // it is alive.
            if (opened.ownerAlive())
                message(context, describe(std::current_exception()));
            co_return false;
        }
    }
    // A form built after the sign-in, the business or the context changed would mix old branches
    // with a new session, so it is not opened.
    if (!opened.stillSame())
        co_return false;
    // Only expenses stop here on an empty list; other kinds still open.
    if (kind == QLatin1String("expenses") && branches.empty()) {
        message(context, QStringLiteral("No accessible branches are available. Add a branch or refresh your workspace first."));
        co_return false;
    }
    auto *dialog = new RecordFormDialog(context, opened,
                                        RecordFormState(kind, std::move(record), std::move(branches), session->branch()),
                                        std::move(describe));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> running = dialog->run();
    // The dialog deletes itself when it closes, so only the result is used from here on.
    const int result = co_await std::move(running);
    co_return result == QDialog::Accepted;
}
