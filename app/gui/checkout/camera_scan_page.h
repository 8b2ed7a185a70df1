#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "gui/records/sheet_dialog.h"

class CameraScanner;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;

// "Scan barcode or QR code": reads one code with the camera and closes with its text; leaving
// with Escape or "Back" answers nothing. Several different codes in view accept none and ask
// for one. The camera stops while the application is in the background and starts again when
// it returns (not after the user refused the camera).
class CameraScanPage : public SheetDialog {
    Q_OBJECT
public:
    static constexpr const char *kInstruction = "Point the rear camera at one product barcode or QR code.";
    static constexpr const char *kSeveralCodes = "More than one barcode is visible. Show only the product you want to add.";
    static constexpr const char *kStartError =
        "Camera could not open. Allow camera access in your browser or phone settings, check your HTTPS connection, "
        "and close other apps using the camera. Internet access is needed the first time the web scanner loads.";

    explicit CameraScanPage(QWidget *context);
    ~CameraScanPage() override;

    CameraScanner *scanner() const { return m_scanner; }
    QString instruction() const;
    QString startError() const;
    QPushButton *retryButton() const { return m_retry; }
    const std::optional<QString> &code() const { return m_code; }

    // Starts the camera unless it runs, starts or a code was taken.
    QCoro::Task<> startCamera();
    void handleDetection(const QStringList &codes);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QCoro::Task<> accept(QString code);

    CameraScanner *m_scanner = nullptr;
    QLabel *m_instruction = nullptr;
    QStackedLayout *m_viewStack = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_retry = nullptr;
    QPushButton *m_tryAgain = nullptr;
    bool m_finished = false;
    bool m_starting = false;
    bool m_scannerFailed = false;
    bool m_startScheduled = false;
    std::optional<QString> m_startError;
    std::optional<QString> m_code;
};

// Opens the camera page over context and answers the code read, or nothing.
QCoro::Task<std::optional<QString>> scanWithCamera(QWidget *context);
