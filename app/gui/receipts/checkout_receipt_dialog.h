#pragma once

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/util/api_shared_call.h"
#include "gui/receipts/checkout_receipts.h"

class Api;
class QBuffer;
class CheckoutReceiptState;
class FastReceiptPreview;
class QLabel;
class QPdfDocument;
class QPdfView;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The one place a receipt is shown, printed, saved or shared: "Saved sale receipt" (or "Sale
// saved · pending sync" for a sale made offline). It shows the quick preview as soon as the
// receipt is resolved, the laid-out PDF on request, and runs the till's after-sale action by
// itself once the receipt has been drawn. Only "Close" ends it (Escape and the window's close
// button count as Close), and not while an action runs.
class CheckoutReceiptDialog : public QDialog {
    Q_OBJECT
public:
    CheckoutReceiptDialog(std::shared_ptr<Api> api, ReceiptRequest request, QWidget *parent);
    ~CheckoutReceiptDialog() override;

    CheckoutReceiptState &state() const { return *m_state; }
    // Starts resolving the receipt; call once the dialog has been opened.
    void start();

    // For tests and accessibility tools.
    QPushButton *closeButton() const { return m_close; }
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *shareButton() const { return m_share; }
    QPushButton *printDialogButton() const { return m_printDialog; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *showPdfButton() const { return m_showPdf; }
    FastReceiptPreview *preview() const { return m_preview; }
    QPdfView *pdfView() const { return m_pdfView; }
    QString messageText() const;
    // Which content is on show: "loading", "preview", "pdf" or "failed".
    QString contentName() const;

public Q_SLOTS:
    void done(int result) override;
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildContent();
    QPushButton *addButton(const QString &text, bool filled);
    void render();
    void showPreview();
    void showPdfDocument();
    QCoro::Task<bool> nextFrame();

    CheckoutReceiptState *m_state = nullptr;
    // Set while the after-sale action waits for the receipt to be drawn.
    std::shared_ptr<ApiSharedCall<bool>> m_frameWaiter;

    QLabel *m_heading = nullptr;
    QLabel *m_summary = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_previewPage = nullptr;
    QWidget *m_failedPage = nullptr;
    FastReceiptPreview *m_preview = nullptr;
    QPushButton *m_showPdf = nullptr;
    QPdfView *m_pdfView = nullptr;
    QPdfDocument *m_pdfDocument = nullptr;
    QBuffer *m_pdfBuffer = nullptr;
    QLabel *m_message = nullptr;
    QProgressBar *m_busyBar = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_retry = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_share = nullptr;
    QPushButton *m_printDialog = nullptr;
    QPushButton *m_print = nullptr;
};
