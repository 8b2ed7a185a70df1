#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/util/api_shared_call.h"
#include "base/util/json.h"
#include "base/receipts/receipt_request.h"
#include "base/receipts/till_receipt_settings.h"
#include "base/receipts/till_receipt_store.h"

class Api;
class QWidget;

// What the receipt dialog knows and does, without its widgets: it resolves the receipt data
// map (given by the caller, or fetched from the platform), keeps the till receipt settings,
// lays the PDF out once on demand, and prints, saves or shares it. Right after a sale it runs
// the till's after-sale action by itself, once.
//
// Every failure ends in the message line and the sale is never touched. Results that arrive
// after close() are dropped.
class CheckoutReceiptState : public QObject {
    Q_OBJECT
public:
    enum class Action { Print, Download, Share, Dialog };

    static constexpr const char *LoadFailedText =
        "Sale saved. Receipt could not load. Check the connection and tap Retry receipt, or open "
        "it later in Sales. Do not repeat the sale.";
    static constexpr const char *PreviewFailedText =
        "PDF preview could not prepare. Receipt data remains saved; retry Print or Save PDF.";
    static constexpr const char *SavedText = "Receipt PDF saved or download requested.";
    static constexpr const char *SaveCancelledText = "Save cancelled. Your sale remains saved.";
    static constexpr const char *SharedText = "Receipt sent to the share interface.";
    static constexpr const char *ShareCancelledText = "Sharing cancelled. Your sale remains saved.";
    static constexpr const char *PrintedText = "Print request submitted. Check the printer for the receipt.";
    static constexpr const char *PrintCancelledText =
        "Printing cancelled or not accepted. Your sale remains saved.";
    static constexpr const char *ActionFailedText =
        "Sale saved; receipt action failed. Check the printer or download settings, then retry below.";

    // Completes once the receipt on screen has been drawn; answers whether the dialog is still
    // open. The after-sale action waits for it, so the cashier sees the receipt first.
    using FrameWait = std::function<QCoro::Task<bool>()>;

    CheckoutReceiptState(std::shared_ptr<Api> api, ReceiptRequest request, QObject *parent = nullptr);
    ~CheckoutReceiptState() override;

    const ReceiptRequest &request() const { return m_request; }
    const std::optional<Json> &data() const { return m_data; }
    const TillReceiptSettings &settings() const { return m_settings; }
    const std::optional<QByteArray> &pdf() const { return m_pdf; }
    bool loading() const { return m_loading; }
    bool loadFailed() const { return m_loadFailed; }
    bool busy() const { return m_busy; }
    bool showingPdf() const { return m_showingPdf; }
    bool automaticDone() const { return m_automaticDone; }
    const QString &message() const { return m_message; }
    // How many PDF layouts this dialog started.
    int pdfBuilds() const { return m_pdfBuilds; }

    // "Sale saved · pending sync" for a receipt made offline, else "Saved sale receipt".
    QString title() const;
    // "Receipt TV-… · 80 mm" (or "· A4"); empty before the map is resolved.
    QString summary() const;
    // The name a saved or shared receipt gets.
    QString fileName() const;

    // The widget that print and save dialogs open over.
    void setDialogParent(QWidget *parent) { m_dialogParent = parent; }
    void setFrameWait(FrameWait wait) { m_frameWait = std::move(wait); }

    // Resolves the receipt, at opening and again on "Retry receipt"; never fails.
    QCoro::Task<> load();
    // Lays the PDF out and switches to it; never fails.
    QCoro::Task<> showPdf();
    // Prints, saves or shares the receipt; never fails.
    QCoro::Task<> perform(Action action);
    // The PDF, laid out at most once per dialog: concurrent callers share one layout, and a
    // failed layout is tried again by the next caller. Throws the layout's failure.
    QCoro::Task<QByteArray> pdfBytes();

    // The dialog closed: drops the map and the PDF, and every later result.
    void close();
    bool isClosed() const { return m_closed; }

Q_SIGNALS:
    void changed();

private:
    using SharedBuild = ApiSharedCall<QByteArray>;

    QCoro::Task<> resolve();
    static QCoro::Task<> build(std::shared_ptr<SharedBuild> build, Json data, QString paper);
    void setMessage(const QString &text);
    void setBusy(bool busy);

    std::shared_ptr<Api> m_api;
    ReceiptRequest m_request;
    TillReceiptStore m_store;
    QWidget *m_dialogParent = nullptr;
    FrameWait m_frameWait;

    std::optional<Json> m_data;
    std::optional<QByteArray> m_pdf;
    std::shared_ptr<SharedBuild> m_pendingBuild;
    TillReceiptSettings m_settings;
    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_busy = false;
    bool m_automaticDone = false;
    bool m_showingPdf = false;
    bool m_closed = false;
    bool m_resolving = false;
    QString m_message;
    int m_pdfBuilds = 0;
};

// "TAVOLY_Receipt_" + the map's receipt (else the sale id, else "saved") + ".pdf", with every
// character other than A–Z, a–z, 0–9, "_" and "-" made "_", so no reference can name a folder
// or a device.
QString receiptFileName(const Json &data, const std::optional<QString> &saleId);
