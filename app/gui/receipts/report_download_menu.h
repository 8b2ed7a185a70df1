#pragma once

#include <QPushButton>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/receipts/report_download.h"
#include "base/util/describe.h"

class Api;

// "Download report": the reports page places it beside its date range and branch filter and
// keeps those current with setFilters. It asks which report and format the user wants, fetches
// the file from the platform as bytes and offers to save it ("Save report"). While it works it
// reads "Preparing report…" and is disabled, so one button runs one download at a time.
class ReportDownloadMenu : public QPushButton {
    Q_OBJECT
public:
    ReportDownloadMenu(std::shared_ptr<Api> api, std::optional<QString> start, std::optional<QString> end,
                       QString branch, DescribeFunction describe, QWidget *parent = nullptr);

    // The page's date range ("YYYY-MM-DD" each, or none) and branch filter (empty: all).
    void setFilters(std::optional<QString> start, std::optional<QString> end, QString branch);
    void setApi(std::shared_ptr<Api> api) { m_api = std::move(api); }
    const report_download::Filters &filters() const { return m_filters; }
    bool busy() const { return m_busy; }

    // What pressing the button does; completes when the download has ended.
    QCoro::Task<> download();

private:
    void setBusy(bool busy);

    std::shared_ptr<Api> m_api;
    report_download::Filters m_filters;
    DescribeFunction m_describe;
    bool m_busy = false;
};
