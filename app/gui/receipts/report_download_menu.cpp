#include "gui/receipts/report_download_menu.h"

#include <QPointer>

#include "base/platform/file_selection.h"
#include "base/platform/platform.h"
#include "base/util/document_download.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/message_bar.h"
#include "gui/receipts/report_download_dialog.h"
#include "print/fonts/icon_font.h"

namespace {

constexpr char32_t DownloadGlyph = 0xe2c4;  // file_download
constexpr char32_t ProgressGlyph = 0xe863;  // autorenew

const QString IdleText = QStringLiteral("Download report");
const QString BusyText = QStringLiteral("Preparing report…");

}  // namespace

ReportDownloadMenu::ReportDownloadMenu(std::shared_ptr<Api> api, std::optional<QString> start,
                                       std::optional<QString> end, QString branch, DescribeFunction describe,
                                       QWidget *parent)
    : QPushButton(parent), m_api(std::move(api)),
      m_filters{std::move(start), std::move(end), std::move(branch)},
      m_describe(describe ? std::move(describe) : describeFunction())
{
    setObjectName(QStringLiteral("reportDownloadMenu"));
    setProperty(ThemeRole::ButtonVariant, QStringLiteral("outlined"));
    setAutoDefault(false);
    setBusy(false);
    connect(this, &QPushButton::clicked, this, [this] { download(); });
}

void ReportDownloadMenu::setFilters(std::optional<QString> start, std::optional<QString> end, QString branch)
{
    m_filters = {std::move(start), std::move(end), std::move(branch)};
}

void ReportDownloadMenu::setBusy(bool busy)
{
    m_busy = busy;
    const QColor color = themeOf(this).scheme.primary;
    setIcon(IconFont::icon(busy ? ProgressGlyph : DownloadGlyph, color));
    setText(busy ? BusyText : IdleText);
    setAccessibleName(text());
    setEnabled(!busy);
}

QCoro::Task<> ReportDownloadMenu::download()
{
    if (m_busy || !m_api)
        co_return;
    QPointer<ReportDownloadMenu> self(this);
    const report_download::Filters filters = m_filters;
    const std::shared_ptr<Api> api = m_api;
    const DescribeFunction describe = m_describe;
    QCoro::Task<std::optional<report_download::Choice>> asking = askReportChoice(this, filters);
    const std::optional<report_download::Choice> choice = co_await std::move(asking);
    if (!self || !choice)
        co_return;
    setBusy(true);
    try {
        QCoro::Task<QByteArray> fetching = downloadDocument(api, report_download::path(*choice, filters));
        const QByteArray bytes = co_await std::move(fetching);
        if (!self)
            co_return;
        // The platform's save dialog writes the bytes to the chosen file and flushes them; a
        // cancelled dialog writes nothing and says nothing.
        QCoro::Task<std::optional<QString>> saving = platform::fileSelection().saveFile(
            self, QStringLiteral("Save report"), report_download::suggestedName(*choice, filters.end), choice->file,
            bytes);
        co_await std::move(saving);
    } catch (...) {
        if (self)
            message(self, describe(std::current_exception()));
    }
    if (self)
        setBusy(false);
}
