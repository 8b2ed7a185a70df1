#pragma once

#include <QPushButton>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/receipts/report_download.h"
#include "base/util/describe.h"

class Api;

// "Download report": asks which server-made report the user wants (kind, file format and, for
// restocking, the target), fetches it as bytes through the Api's client for the reports page's
// dates and branch, and offers a save dialog. Failures show describe(failure) in the message bar.
// The page keeps the scope current with setScope.
class ReportDownloadMenu : public QPushButton {
    Q_OBJECT
public:
    // The choices made in the dialog; nothing when it was closed any other way than "Download".
    struct Choice {
        QString kind = QString::fromLatin1(report_download::DefaultKind);
        QString format = QString::fromLatin1(report_download::DefaultFormat);
        QString target = QString::fromLatin1(report_download::DefaultTarget);
    };

    ReportDownloadMenu(std::shared_ptr<Api> api, report_download::Scope scope, DescribeFunction describe,
                       QWidget *parent = nullptr);

    void setScope(report_download::Scope scope) { m_scope = std::move(scope); }
    const report_download::Scope &scope() const { return m_scope; }
    void setApi(std::shared_ptr<Api> api) { m_api = std::move(api); }
    bool busy() const { return m_busy; }

    // The whole download: dialog, request, save.
    QCoro::Task<> download();
    // The dialog alone, awaited.
    QCoro::Task<std::optional<Choice>> ask();

private:
    void setBusy(bool busy);

    std::shared_ptr<Api> m_api;
    report_download::Scope m_scope;
    DescribeFunction m_describe;
    bool m_busy = false;
};

// Test seam: answers the dialog in place of the user (nothing: closed without downloading).
namespace report_download_seam {
using Answerer = std::function<std::optional<ReportDownloadMenu::Choice>(const report_download::Scope &scope)>;
void setAnswerer(Answerer answerer);
}  // namespace report_download_seam
