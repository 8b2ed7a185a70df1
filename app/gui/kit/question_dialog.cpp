/*
 * Asks a question with two buttons and returns true only for an accepted result. Both buttons end
 * the dialog through finish, which settles the awaited run. When an answerer is set, its answer is
 * returned and no dialog is built.
 */
#include "gui/kit/question_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"
#include "gui/kit/test_seam.h"
#include "gui/records/sheet_dialog.h"

namespace question_dialog_seam {
namespace {
TestSeam<Answerer> g_seam;
}
void setAnswerer(Answerer answerer)
{
    g_seam.set(std::move(answerer));
}
}  // namespace question_dialog_seam

QCoro::Task<bool> askQuestion(QWidget *context, QuestionSpec spec)
{
    if (question_dialog_seam::g_seam)
        co_return question_dialog_seam::g_seam(spec);
    auto *dialog = new SheetDialog(context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("question-dialog"));
    dialog->setWindowTitle(spec.title);
    dialog->setAccessibleName(spec.title);
    dialog->setClosesOnOutsideTap(true);
    auto *column = new QVBoxLayout(dialog);
    auto *heading = new QLabel(spec.title, dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // Plain text, so markup characters in the title show as they are.
    heading->setTextFormat(Qt::PlainText);
    column->addWidget(heading);
    auto *text = new QLabel(spec.text, dialog);
    text->setObjectName(QStringLiteral("question-text"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAccessibleName(spec.text);
    // A wrapping label can be squeezed into a narrow column; this keeps the lines readable.
    text->setMinimumWidth(360);
    column->addWidget(text);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(spec.cancel, QDialogButtonBox::RejectRole);
    // Set before applyTheme below, so the variant is in place when the theme arrives.
    cancel->setProperty(ThemeRole::ButtonVariant, "text");
    cancel->setAccessibleName(spec.cancel);
    QPushButton *act = buttons->addButton(spec.action, QDialogButtonBox::AcceptRole);
    act->setAccessibleName(spec.action);
    cancel->setAutoDefault(false);
    act->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Rejected); });
    QObject::connect(act, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Accepted); });
    column->addWidget(buttons);
    // Applied after all the children are added; without a context there is no theme to take over.
    if (context)
        applyTheme(dialog, themeOf(context));
    act->setFocus();
    // The dialog is set to delete itself on close, so it is not touched after the wait.
    QCoro::Task<int> running = dialog->run();
    co_return co_await std::move(running) == QDialog::Accepted;
}
