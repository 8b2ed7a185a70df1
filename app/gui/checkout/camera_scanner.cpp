/*
 * Turns camera pictures into lists of code texts. start() picks a camera and joins it to the view
 * through the capture session, whose video sink then hands each frame to a lambda in view().
 * Frames that pass its checks go to decode(), which reads them on a pool thread and returns the
 * result to the application thread, where detected() is emitted. The m_decoding flag and
 * m_lastReport hold back further frames. create() gives this scanner unless a factory was
 * installed first.
 */
#include "gui/checkout/camera_scanner.h"

#include <QCamera>
#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include "base/util/app_error.h"
#include "gui/checkout/camera_code_reader.h"

namespace {

CameraScanner::Factory &factory()
{
    // Built on first use, so it is ready whenever it is asked for; it stays empty until
    // setFactory() fills it.
    static CameraScanner::Factory made;
    return made;
}

}  // namespace

CameraScanner *CameraScanner::create(QObject *parent)
{
    if (factory())
        return factory()(parent);
    return new QtCameraScanner(parent);
}

void CameraScanner::setFactory(Factory made)
{
    factory() = std::move(made);
}

struct QtCameraScanner::Parts {
    QMediaCaptureSession session;
    std::unique_ptr<QCamera> camera;
    // Guarded because the widget may be deleted by its parent; view() then builds a new one.
    QPointer<QVideoWidget> view;
};

QtCameraScanner::QtCameraScanner(QObject *parent) : CameraScanner(parent), m_parts(std::make_unique<Parts>()) {}

QtCameraScanner::~QtCameraScanner()
{
    if (m_parts->camera)
        m_parts->camera->stop();
}

QWidget *QtCameraScanner::view()
{
    if (!m_parts->view) {
        m_parts->view = new QVideoWidget();
        m_parts->view->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
        m_parts->session.setVideoOutput(m_parts->view);
        connect(m_parts->view->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            // Frames are dropped while one is being decoded.
            if (m_decoding || !isRunning())
                return;
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // After a report at 1000 ms a frame at 1200 is skipped and one at 1250 is decoded.
            if (now - m_lastReport < ReportEveryMilliseconds)
                return;
            decode(frame.toImage());
        });
    }
    return m_parts->view;
}

void QtCameraScanner::decode(const QImage &picture)
{
    m_decoding = true;
    // The scanner may be deleted while the worker reads, so the result is delivered only if it
    // still exists.
    QPointer<QtCameraScanner> self(this);
    QThreadPool::globalInstance()->start([self, picture] {
        const QStringList codes = readCameraCodes(picture);
        QMetaObject::invokeMethod(qApp, [self, codes] {
            if (!self)
                return;
            // Cleared before the empty check; otherwise one picture without a code would end all
            // reading.
            self->m_decoding = false;
            if (codes.isEmpty())
                return;
            self->m_lastReport = QDateTime::currentMSecsSinceEpoch();
            Q_EMIT self->detected(codes);
        });
    });
}

QCoro::Task<> QtCameraScanner::start()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty())
        throw AppError(QStringLiteral("No camera was found on this computer."));
    // Chosen on the first start only, so a camera picked with switchCamera() survives a stop and
    // restart. The last rear camera in the list wins, and without one the first camera is used.
    if (m_cameraIndex < 0) {
        m_cameraIndex = 0;
        for (int i = 0; i < cameras.size(); ++i)
            if (cameras[i].position() == QCameraDevice::BackFace)
                m_cameraIndex = i;
    }
    // The remainder keeps the index valid if cameras were unplugged: index 2 with two cameras left
    // gives 0.
    m_parts->camera = std::make_unique<QCamera>(cameras.value(m_cameraIndex % cameras.size()));
    connect(m_parts->camera.get(), &QCamera::errorOccurred, this, [this] { Q_EMIT failed(); });
    m_parts->session.setCamera(m_parts->camera.get());
    view();
    m_initialised = true;
    m_parts->camera->start();
    if (!m_parts->camera->isActive())
        throw AppError(m_parts->camera->errorString().isEmpty() ? QStringLiteral("The camera did not start.")
                                                                 : m_parts->camera->errorString());
    co_return;
}

QCoro::Task<> QtCameraScanner::stop()
{
    if (m_parts->camera)
        m_parts->camera->stop();
    co_return;
}

bool QtCameraScanner::isRunning() const
{
    return m_parts->camera && m_parts->camera->isActive();
}

void QtCameraScanner::switchCamera()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.size() < 2 || !isRunning())
        return;
    m_cameraIndex = (m_cameraIndex + 1) % cameras.size();
    m_parts->camera->stop();
    m_parts->camera = std::make_unique<QCamera>(cameras[m_cameraIndex]);
    // The error connection belongs to the camera object, so each replacement needs its own.
    connect(m_parts->camera.get(), &QCamera::errorOccurred, this, [this] { Q_EMIT failed(); });
    m_parts->session.setCamera(m_parts->camera.get());
    m_parts->camera->start();
}

void QtCameraScanner::toggleTorch()
{
    QCamera *camera = m_parts->camera.get();
    if (!camera || !isRunning() || !camera->isTorchModeSupported(QCamera::TorchOn))
        return;
    camera->setTorchMode(camera->torchMode() == QCamera::TorchOn ? QCamera::TorchOff : QCamera::TorchOn);
}
