#pragma once

#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/util/describe.h"

class Api;

// A button that fetches one server-made PDF and hands it on: it reads "Preparing…" and is
// disabled while it works, shows a failure in the message bar, and each press starts afresh.
// Subclasses say what one press fetches and where it goes (fetch).
class PdfDownloadButton : public QPushButton {
    Q_OBJECT
public:
    bool busy() const { return m_busy; }
    QCoro::Task<> download();

protected:
    PdfDownloadButton(std::shared_ptr<Api> api, QString label, const char *variant, DescribeFunction describe,
                      QWidget *parent);
    // One press's work; self turns null when the button goes meanwhile. Throws to report.
    virtual QCoro::Task<> fetch(QPointer<PdfDownloadButton> self) = 0;

    const std::shared_ptr<Api> &api() const { return m_api; }

private:
    void setBusy(bool busy);

    std::shared_ptr<Api> m_api;
    QString m_label;
    DescribeFunction m_describe;
    bool m_busy = false;
};
