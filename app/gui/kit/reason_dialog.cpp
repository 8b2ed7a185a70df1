/*
 * Asks for one line of text in a sheet and hands it back as the result of a coroutine. An
 * installed answerer takes precedence, and then no widget is made. Otherwise the dialog is built,
 * run and awaited, and a handler on its finished signal copies the text out while the input still
 * exists.
 */
#include "gui/kit/reason_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"
#include "gui/records/sheet_dialog.h"
#include "gui/kit/test_seam.h"

namespace reason_dialog_seam {
namespace {
TestSeam<Answerer> g_seam;
}
void setAnswerer(Answerer answerer)
{
    g_seam.set(std::move(answerer));
}
}  // namespace reason_dialog_seam

QCoro::Task<std::optional<QString>> askReason(QWidget *context, ReasonQuestion question)
{
    if (reason_dialog_seam::g_seam)
        co_return reason_dialog_seam::g_seam(question);

    auto *dialog = new SheetDialog(context);
    // The dialog deletes itself once closed, so nothing after the co_await may touch it or its
    // children.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(question.title);
    dialog->setAccessibleName(question.title);
    dialog->setClosesOnOutsideTap(question.closesOnOutsideTap);
    auto *column = new QVBoxLayout(dialog);
    auto *label = new QLabel(question.label, dialog);
    auto *input = new QLineEdit(dialog);
    input->setMaxLength(question.maxLength);
    input->setAccessibleName(question.label);
    label->setBuddy(input);
    column->addWidget(label);
    column->addWidget(input);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setProperty(ThemeRole::ButtonVariant, "text");
    QPushButton *confirm = buttons->addButton(QStringLiteral("Confirm"), QDialogButtonBox::AcceptRole);
    // Push buttons in a dialog are auto-default in Qt; without this, Enter could press Cancel.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Rejected); });
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Accepted); });
    // Enter accepts an empty field too, as Confirm does: the caller then gets an empty string, not
    // nullopt, and must check a required reason itself.
    QObject::connect(input, &QLineEdit::returnPressed, dialog, [dialog] { dialog->finish(QDialog::Accepted); });
    column->addWidget(buttons);
    dialog->setMinimumWidth(420);
    if (context)
        applyTheme(dialog, themeOf(context));
    input->setFocus();

    // The text is read when the dialog finishes, before it goes away with its input.
    auto typed = std::make_shared<QString>();
    // The handler and the coroutine share the string, so it is still there after the dialog is
    // deleted.
    QObject::connect(dialog, &QDialog::finished, input, [input, typed](int) { *typed = input->text().trimmed(); });
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *typed;
}
