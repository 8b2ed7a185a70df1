/*
 * Runs a report download from one button: ask shows a dialog and returns the choices, and download
 * turns them into a request path, fetches the bytes and passes them to the platform's save dialog.
 * The busy flag is set between the answer and the end of the save, and it disables the button and
 * changes its text. Both coroutines can outlive their widgets while they wait, so they hold
 * QPointers and check them after resuming. Failures after the dialog end in one catch, which shows
 * a described message.
 */
#include "gui/receipts/report_download_menu.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "base/platform/file_selection.h"
#include "base/platform/platform.h"
#include "base/util/document_download.h"
#include "gui/kit/labelled.h"
#include "gui/kit/message_bar.h"
#include "gui/kit/test_seam.h"
#include "gui/records/sheet_dialog.h"
#include "print/fonts/icon_font.h"

namespace report_download_seam {
namespace {
TestSeam<Answerer> g_seam;
}
// Once set, the answerer replaces the dialog in ask, while the request and the save in download
// still run.
void setAnswerer(Answerer answerer)
{
    g_seam.set(std::move(answerer));
}
}  // namespace report_download_seam

namespace {

constexpr char32_t DownloadGlyph = 0xf090;  // download

QComboBox *choices(const QList<std::pair<QString, QString>> &entries, const QString &current, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    for (const auto &[value, label] : entries)
        box->addItem(label, value);
    // findData gives -1 for a value that is not offered, and qMax(0, -1) then selects the first
    // entry.
    box->setCurrentIndex(qMax(0, box->findData(current)));
    return box;
}

}  // namespace

ReportDownloadMenu::ReportDownloadMenu(std::shared_ptr<Api> api, report_download::Scope scope, DescribeFunction describe,
                                       QWidget *parent)
    : QPushButton(parent), m_api(std::move(api)), m_scope(std::move(scope)), m_describe(std::move(describe))
{
    setIcon(IconFont::icon(DownloadGlyph, palette().buttonText().color()));
    // Also gives the button its first text and accessible name, which the constructor sets nowhere
    // else.
    setBusy(false);
    connect(this, &QPushButton::clicked, this, [this] { download(); });
}

// Flag, text, accessible name and enabled state change together here, so they cannot drift apart.
void ReportDownloadMenu::setBusy(bool busy)
{
    m_busy = busy;
    const QString text = busy ? QStringLiteral("Preparing report…") : QStringLiteral("Download report");
    setText(text);
    setAccessibleName(text);
    setEnabled(!busy);
}

QCoro::Task<std::optional<ReportDownloadMenu::Choice>> ReportDownloadMenu::ask()
{
    // Answered before any widget is made, so a test needs no visible dialog.
    if (report_download_seam::g_seam)
        co_return report_download_seam::g_seam(m_scope);
    // The follow lambda writes into this local by reference; the suspended coroutine keeps it
    // alive while the dialog runs.
    Choice choice;
    auto *dialog = new SheetDialog(this);
    dialog->setWindowTitle(QStringLiteral("Download a report"));
    dialog->setAccessibleName(QStringLiteral("Download a report"));
    dialog->setClosesOnOutsideTap(true);
    auto *column = new QVBoxLayout(dialog);
    auto *intro = new QLabel(QStringLiteral("Choose only the information you need."), dialog);
    intro->setAccessibleName(intro->text());
    column->addWidget(intro);
    QList<std::pair<QString, QString>> kindEntries;
    for (const report_download::Kind &kind : report_download::kinds())
        kindEntries.append({QString::fromLatin1(kind.key), QString::fromLatin1(kind.label)});
    QComboBox *kind = choices(kindEntries, choice.kind, dialog);
    addLabelled(column, QStringLiteral("Report"), kind);
    QComboBox *format = choices(report_download::formats(), choice.format, dialog);
    addLabelled(column, QStringLiteral("File format"), format);
    QComboBox *target = choices(report_download::targets(), choice.target, dialog);
    QLabel *targetLabel = addLabelled(column, QStringLiteral("Target stock"), target);
    auto *note = new QLabel(dialog);
    note->setWordWrap(true);
    column->addWidget(note);
    auto *synced = new QLabel(QStringLiteral("Only synchronised records are included."), dialog);
    synced->setAccessibleName(synced->text());
    column->addWidget(synced);
    // Reads all three boxes back into choice and then redraws what depends on the kind. A hidden
    // target keeps its value and is still part of the choice.
    const auto follow = [&choice, kind, format, target, targetLabel, note, this] {
        choice.kind = kind->currentData().toString();
        choice.format = format->currentData().toString();
        choice.target = target->currentData().toString();
        const bool restocking = choice.kind == QLatin1String("restocking");
        target->setVisible(restocking);
        targetLabel->setVisible(restocking);
        note->setText(report_download::scopeNote(choice.kind, m_scope));
        note->setAccessibleName(note->text());
    };
    // Called once by hand because the boxes got their entries before any connection existed;
    // without it the note would start empty and the target row would show for every kind.
    follow();
    // With the dialog as context object the connections end when the dialog is destroyed.
    connect(kind, &QComboBox::currentIndexChanged, dialog, follow);
    connect(format, &QComboBox::currentIndexChanged, dialog, follow);
    connect(target, &QComboBox::currentIndexChanged, dialog, follow);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton *go = buttons->addButton(QStringLiteral("Download"), QDialogButtonBox::AcceptRole);
    go->setIcon(IconFont::icon(DownloadGlyph, go->palette().buttonText().color()));
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Rejected); });
    connect(go, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Accepted); });
    column->addWidget(buttons);
    dialog->setMinimumWidth(420);
    // The dialog is a child of the button and may be destroyed with it during the wait, so it is
    // deleted below only if it still exists.
    const QPointer<SheetDialog> guard(dialog);
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    const Choice chosen = choice;
    if (guard)
        guard->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return chosen;
}

QCoro::Task<> ReportDownloadMenu::download()
{
    // The disabled button already stops clicks; this also covers direct calls to the public method
    // during a download.
    if (m_busy)
        co_return;
    // Captured before the first wait, because the button may be gone when the dialog, the fetch or
    // the save returns.
    const QPointer<ReportDownloadMenu> self(this);
    QCoro::Task<std::optional<Choice>> asking = ask();
    const std::optional<Choice> choice = co_await std::move(asking);
    if (!self || !choice)
        co_return;
    setBusy(true);
    // One copy serves both the request path and the file name, so a setScope during the fetch
    // cannot give the file a name for other dates than its content.
    const report_download::Scope scope = m_scope;
    try {
        const QString path = report_download::requestPath(choice->kind, choice->format, choice->target, scope);
        QCoro::Task<QByteArray> fetching = downloadDocument(m_api, path);
        const QByteArray bytes = co_await std::move(fetching);
        if (!self)
            co_return;
        // Checked before the save dialog opens, so a refused document is reported instead of
        // offered; other formats are passed on as they came.
        if (choice->format == QLatin1String("pdf"))
            requirePdf(bytes);
        const QString title = QStringLiteral("Save report");
        const QString name = report_download::fileName(choice->kind, choice->format, scope);
        auto saving = platform::fileSelection().saveFile(window(), title, name, choice->format, bytes);
        co_await std::move(saving);
    } catch (...) {
        // The caller's m_describe goes first when it was given; an empty one falls back to the
        // general describe.
        if (self)
            message(this, m_describe ? m_describe(std::current_exception()) : describe(std::current_exception()));
    }
    // Reached after success and after a failure alike, so the button can be used again in both
    // cases.
    if (self)
        setBusy(false);
}
