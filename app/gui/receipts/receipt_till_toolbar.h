#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class Api;
class QPushButton;

// The till's two receipt buttons: "Last receipt" reopens the receipt this cashier last got on
// this installation (fetching it when only its sale is known), and "Receipt settings" opens
// the till receipt settings. They sit side by side and wrap to two rows when the till is
// narrow. The till disables them while it is locked.
class ReceiptTillToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *NoReceiptText =
        "No receipt saved on this checkout yet. Existing receipts are in Sales.";
    static constexpr const char *ReadFailedText = "Could not read the last receipt. Open Sales to reprint it.";
    static constexpr int Spacing = 8;

    ReceiptTillToolbar(std::shared_ptr<Api> api, QString userId, bool enabled, QWidget *parent = nullptr);

    // The session's Api and user of the current redraw.
    void setSession(std::shared_ptr<Api> api, QString userId);
    // True exactly while the till is not locked.
    void setActionsEnabled(bool enabled);

    QPushButton *lastReceiptButton() const { return m_last; }
    QPushButton *settingsButton() const { return m_settings; }

    // What the buttons do; each completes when its dialog is closed.
    QCoro::Task<> openLastReceipt();
    QCoro::Task<> openSettings();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool fitsOneRow(int width) const;
    void placeButtons();

    std::shared_ptr<Api> m_api;
    QString m_userId;
    QPushButton *m_last = nullptr;
    QPushButton *m_settings = nullptr;
};
