/*
 * Lets the user pick one entry of a list and hands its id back through a coroutine. A test
 * answerer, when set, replies at once; otherwise a sheet with one button per choice is built and
 * the coroutine sleeps until it finishes. The clicked button stores its id before finishing the
 * sheet, so the id is there when the coroutine wakes.
 */
#include "gui/kit/choice_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "gui/kit/apply_theme.h"
#include "gui/records/sheet_dialog.h"
#include "gui/kit/test_seam.h"

namespace choice_dialog_seam {
namespace {
TestSeam<Answerer> g_seam;
}
void setAnswerer(Answerer answerer)
{
    g_seam.set(std::move(answerer));
}
}  // namespace choice_dialog_seam

QCoro::Task<std::optional<QString>> chooseFromList(QWidget *context, QString title, Json choices)
{
    if (choice_dialog_seam::g_seam)
        co_return choice_dialog_seam::g_seam(title, choices);

    auto *dialog = new SheetDialog(context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    dialog->setClosesOnOutsideTap(true);
    auto *column = new QVBoxLayout(dialog);
    auto *heading = new QLabel(title, dialog);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    // Shared by the click handlers and the sleeping coroutine, so the answer does not depend on
    // the dialog, which deletes itself on close.
    const auto chosen = std::make_shared<std::optional<QString>>();
    QPushButton *first = nullptr;
    for (const Json &choice : choices) {
        const QString name = json::textAt(choice, "name");
        // Button text treats a single "&" as a shortcut mark, so "Salt & pepper" is passed as
        // "Salt && pepper".
        auto *button = new QPushButton(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")), dialog);
        button->setAccessibleName(name);
        button->setProperty(ThemeRole::ButtonVariant, "text");
        const QString id = json::textAt(choice, "id");
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, chosen, id] {
            *chosen = id;
            dialog->finish(QDialog::Accepted);
        });
        column->addWidget(button);
        // Focus goes to the first choice, or to Cancel when the list is empty.
        first = first ? first : button;
    }
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    cancel->setProperty(ThemeRole::ButtonVariant, "text");
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Rejected); });
    column->addWidget(cancel, 0, Qt::AlignRight);
    (first ? first : cancel)->setFocus();
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    co_return result == QDialog::Accepted ? *chosen : std::nullopt;
}
