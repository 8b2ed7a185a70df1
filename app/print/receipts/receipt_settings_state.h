#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/util/json.h"
#include "base/platform/print_service.h"
#include "base/receipts/till_receipt_settings.h"
#include "base/receipts/till_receipt_store.h"

class Api;
class QWidget;

// What the till receipt settings dialog knows and does, without its widgets: the choices being
// edited (nothing is stored before save), the installed printer choice and the test print,
// which records nothing on the platform and leaves the last receipt alone.
class ReceiptSettingsState : public QObject {
    Q_OBJECT
public:
    static constexpr const char *LoadFailedText = "Saved settings could not load. Choose your settings again.";
    static constexpr const char *PrinterNeededText = "Choose a printer before enabling direct printing.";
    static constexpr const char *SaveFailedText = "Settings could not save. Try again.";
    static constexpr const char *NoPrinterText =
        "No usable printer found. Install its driver in the system’s printer settings first, or use the print "
        "dialog.";
    static constexpr const char *TestSubmittedText = "Test submitted. Check the paper width and printer output.";
    static constexpr const char *TestCancelledText = "Test cancelled.";
    static constexpr const char *TestFailedText = "Test failed. Check the selected printer, driver and paper size.";
    static constexpr const char *TestFileName = "TAVOLY_Printer_Test.pdf";

    // Shows the installed printers and answers the one chosen, or nothing when dismissed.
    using PrinterPicker = std::function<QCoro::Task<std::optional<PrinterInfo>>(QList<PrinterInfo>)>;

    explicit ReceiptSettingsState(std::shared_ptr<Api> api, QObject *parent = nullptr);

    const TillReceiptSettings &chosen() const { return m_chosen; }
    bool busy() const { return m_busy; }
    const QString &message() const { return m_message; }

    void setPaper(const QString &paper);
    void setAction(const QString &action);
    void setDirect(bool direct);

    // Reads the stored settings; never fails.
    QCoro::Task<> load();
    // Stores the current choices; answers true when the dialog may close. Never fails.
    QCoro::Task<bool> save();
    // Lists the installed printers through picker and takes the chosen one; never fails.
    QCoro::Task<> choosePrinter(PrinterPicker picker);
    // Prints the test sample with the current, unsaved choices; never fails.
    QCoro::Task<> testPrint(QWidget *dialogParent);

    void close();

    // The receipt data map of a test print: the profile (or a stand-in naming "TAVOLY POS"),
    // one sample line of 2 × 50, paid in cash, at the given time.
    static Json testSample(const std::optional<Json> &profile, const QString &businessId, const QDateTime &now);

Q_SIGNALS:
    void changed();

private:
    void setBusy(bool busy, const QString &message);

    std::shared_ptr<Api> m_api;
    TillReceiptStore m_store;
    TillReceiptSettings m_chosen;
    bool m_busy = true;
    bool m_closed = false;
    QString m_message;
};
