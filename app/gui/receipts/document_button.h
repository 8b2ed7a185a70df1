#pragma once


#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/util/describe.h"
#include "base/util/json.h"
#include "gui/receipts/pdf_download_button.h"

class Api;

// "Download stock PDF" of the stock records page: asks for one branch or all accessible ones
// ("Current stock sheet"), fetches the platform's stock sheet as bytes and hands it to the
// print service's share action as "TAVOLY_Current_Stock.pdf". While it works it reads
// "Preparing…" and is disabled; each press starts from scratch.
class DocumentButton : public PdfDownloadButton {
    Q_OBJECT
public:
    DocumentButton(std::shared_ptr<Api> api, QString kind, DescribeFunction describe, QWidget *parent = nullptr);

protected:
    QCoro::Task<> fetch(QPointer<PdfDownloadButton> self) override;

private:
    QString m_kind;
};

// "Current stock sheet": the branch of the sheet, "All accessible branches" first (the empty
// choice), then the branches in the order received; the preselected one is chosen at opening.
// The chosen branch id ("" for all) when "Generate PDF" was pressed, nothing otherwise.
QCoro::Task<std::optional<QString>> askStockSheetBranch(QWidget *context, Json branches, QString preselected);
