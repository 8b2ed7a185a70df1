#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWidget;

// The device camera as a barcode and QR reader: the camera view plus start, stop, switching
// between cameras and the torch, reporting what it reads as lists of code texts.
class CameraScanner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the camera; throws AppError when there is none or it cannot be opened.
    virtual QCoro::Task<> start() = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual void switchCamera() = 0;
    virtual void toggleTorch() = 0;
    virtual bool isInitialised() const = 0;
    virtual bool isRunning() const = 0;
    // The last start failed because the user refused the camera.
    virtual bool permissionRefused() const = 0;
    // The picture the camera sees; shown in the page.
    virtual QWidget *view() = 0;

    // Makes the scanner the page uses; tests install a fake.
    using Factory = std::function<CameraScanner *(QObject *parent)>;
    static CameraScanner *create(QObject *parent);
    static void setFactory(Factory factory);

Q_SIGNALS:
    // The codes read in one picture (possibly several, possibly empty texts).
    void detected(const QStringList &codes);
    // The camera reported an error of its own while running.
    void failed();
};

// The desktop camera through Qt Multimedia. Pictures are decoded on a worker, one at a time
// (pictures that arrive meanwhile are dropped), and readings are reported at most every 250 ms.
class QtCameraScanner : public CameraScanner {
    Q_OBJECT
public:
    static constexpr int ReportEveryMilliseconds = 250;

    explicit QtCameraScanner(QObject *parent = nullptr);
    ~QtCameraScanner() override;

    QCoro::Task<> start() override;
    QCoro::Task<> stop() override;
    void switchCamera() override;
    void toggleTorch() override;
    bool isInitialised() const override { return m_initialised; }
    bool isRunning() const override;
    bool permissionRefused() const override { return false; }
    QWidget *view() override;

private:
    struct Parts;
    void decode(const QImage &picture);

    std::unique_ptr<Parts> m_parts;
    bool m_initialised = false;
    bool m_decoding = false;
    qint64 m_lastReport = 0;
    int m_cameraIndex = -1;
};
