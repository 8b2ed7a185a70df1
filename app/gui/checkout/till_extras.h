#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/checkout/checkout_till.h"
#include "base/customer_display/customer_display_bridge.h"

class CheckoutCustomerDisplay;
class ClockTimer;
class QLineEdit;
class QPushButton;
class QWidget;
class Session;
class TillPackScan;

// The till's extra controls beside the sale: "Customer display", "Scan barcode / QR" (on a
// narrow window), "Hold cart" and "Resume cart", and the scanning flow behind the scan field
// (labels, pack barcodes, the camera). The page creates one and forwards its redraws and scans.
class TillExtras : public QObject {
    Q_OBJECT
public:
    static constexpr int PublishEveryMilliseconds = 3000;
    static constexpr int WideDisplayFrom = 900;  // a narrower window shows the display inside the application
    static constexpr int CompactWindowBelow = 750;

    // How the customer display opens the browser; tests replace it.
    static void setBrowserOpener(CustomerDisplayBridge::Opener opener);

    // scanField and showHint are the page's scan field and its status line.
    TillExtras(std::shared_ptr<CheckoutTill> till, Session *session, QWidget *page, QLineEdit *scanField,
               std::function<void(const QString &text, bool isError)> showHint);
    ~TillExtras() override;

    // Puts the keyboard focus where the next input goes, once an action of the row has ended.
    void setBackToEntry(std::function<void()> backToEntry) { m_backToEntry = std::move(backToEntry); }

    QWidget *bar() const { return m_bar; }
    QPushButton *displayButton() const { return m_display; }
    QPushButton *cameraButton() const { return m_camera; }
    QPushButton *holdButton() const { return m_hold; }
    QPushButton *resumeButton() const { return m_resume; }
    CheckoutCustomerDisplay &customerDisplay() const { return *m_customerDisplay; }

    // After each redraw of the till: the buttons' states, and one publish at the end of the frame.
    void refresh();
    void publish();
    // A scanned or typed text: a label or code adds its product; a pack barcode is resolved.
    void scan(const QString &text);
    // Resolves a code as a pack barcode (when no product carries it).
    QCoro::Task<> scanPack(QString code);
    QCoro::Task<> openCustomerDisplay();
    QCoro::Task<> heldCartAction(bool resume);
    QCoro::Task<> scanWithCamera();
    // The till page leaves the screen.
    void close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showOutcome(const ScanOutcome &outcome);
    void run(QCoro::Task<> task);

    std::shared_ptr<CheckoutTill> m_till;
    QPointer<Session> m_session;
    QPointer<QWidget> m_page;
    QPointer<QLineEdit> m_scanField;
    std::function<void(const QString &, bool)> m_showHint;
    std::function<void()> m_backToEntry;
    std::shared_ptr<TillPackScan> m_packScan;
    CheckoutCustomerDisplay *m_customerDisplay = nullptr;
    std::unique_ptr<ClockTimer> m_timer;
    bool m_publishScheduled = false;
    QWidget *m_bar = nullptr;
    QPushButton *m_display = nullptr;
    QPushButton *m_camera = nullptr;
    QPushButton *m_hold = nullptr;
    QPushButton *m_resume = nullptr;
};
