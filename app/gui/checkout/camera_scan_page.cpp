/*
 * Runs the camera on a sheet until exactly one distinct code is seen, then closes with that code.
 * startCamera() opens the scanner after the first show, on a retry or when the application becomes
 * active again, and handleDetection() filters what the scanner reports. Once it settles on a code
 * it sets m_finished, which blocks further detections and starts, and accept() stops the camera
 * before closing. render() derives the visible state from the flags, so it follows each change of
 * them.
 */
#include "gui/checkout/camera_scan_page.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/checkout/camera_scanner.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/spoken_text.h"

namespace {

// The accessible name is set once from the initial text, so code that changes the text later must
// update the name as well.
QLabel *textLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

}  // namespace

CameraScanPage::CameraScanPage(QWidget *context) : SheetDialog(context), m_scanner(CameraScanner::create(this))
{
    setObjectName(QStringLiteral("cameraScanPage"));
    setWindowTitle(QStringLiteral("Scan barcode or QR code"));
    auto *column = new QVBoxLayout(this);
    auto *title = textLine(QStringLiteral("Scan barcode or QR code"), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title->setFont(big);
    column->addWidget(title);
    m_instruction = textLine(QString::fromLatin1(kInstruction), this);
    column->addWidget(m_instruction);

    auto *viewArea = new QWidget(this);
    m_viewStack = new QStackedLayout(viewArea);
    // The order matters: render() selects the camera view as index 0 and the notice added below as
    // index 1.
    m_viewStack->addWidget(m_scanner->view());
    auto *unavailable = new QWidget(viewArea);
    auto *unavailableColumn = new QVBoxLayout(unavailable);
    unavailableColumn->addStretch();
    auto *symbol = new QLabel(QStringLiteral("⌀"), unavailable);
    symbol->setAlignment(Qt::AlignCenter);
    unavailableColumn->addWidget(symbol);
    auto *notice = textLine(QStringLiteral("Camera unavailable. Allow camera permission, use an HTTPS connection, and "
                                           "close other apps using the camera."),
                            unavailable);
    notice->setAlignment(Qt::AlignCenter);
    unavailableColumn->addWidget(notice);
    m_tryAgain = new QPushButton(QStringLiteral("Try again"), unavailable);
    unavailableColumn->addWidget(m_tryAgain, 0, Qt::AlignCenter);
    unavailableColumn->addStretch();
    m_viewStack->addWidget(unavailable);
    viewArea->setMinimumSize(320, 240);
    column->addWidget(viewArea, 1);

    m_progress = new QProgressBar(this);
    // A range from 0 to 0 makes the bar show activity without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setAccessibleName(QStringLiteral("Starting camera"));
    column->addWidget(m_progress);
    m_error = textLine(QString(), this);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(context).scheme.error.name()));
    column->addWidget(m_error);
    m_retry = new QPushButton(QStringLiteral("Try camera again"), this);
    column->addWidget(m_retry, 0, Qt::AlignLeft);

    auto *controls = new QHBoxLayout();
    auto *torch = new QToolButton(this);
    torch->setText(QStringLiteral("Torch"));
    torch->setToolTip(QStringLiteral("Toggle torch"));
    torch->setAccessibleName(QStringLiteral("Toggle torch"));
    auto *switcher = new QPushButton(QStringLiteral("Switch camera"), this);
    auto *back = new QPushButton(QStringLiteral("Back"), this);
    controls->addWidget(torch);
    controls->addWidget(switcher);
    controls->addStretch();
    controls->addWidget(back);
    column->addLayout(controls);
    column->addWidget(textLine(QStringLiteral("One scan adds one unit. Return to Checkout and tap Scan with camera "
                                              "again to add another."),
                               this));

    connect(m_scanner, &CameraScanner::detected, this, &CameraScanPage::handleDetection);
    connect(m_scanner, &CameraScanner::failed, this, [this] {
        m_scannerFailed = true;
        render();
    });
    connect(torch, &QToolButton::clicked, m_scanner, &CameraScanner::toggleTorch);
    connect(switcher, &QPushButton::clicked, m_scanner, &CameraScanner::switchCamera);
    connect(back, &QPushButton::clicked, this, [this] { finish(QDialog::Rejected); });
    connect(m_retry, &QPushButton::clicked, this, [this] { startCamera(); });
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { startCamera(); });
    // Stops the camera while the application is not active and starts it again on return. This
    // applies only once the scanner is initialised, so it does not get ahead of the first start,
    // and not after a refused permission or a finished scan.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (!m_scanner->isInitialised() || m_scanner->permissionRefused() || m_finished)
            return;
        if (state == Qt::ApplicationActive)
            startCamera();
        else
            m_scanner->stop();
    });
    resize(720, 620);
    render();
}

CameraScanPage::~CameraScanPage()
{
    m_finished = true;
}

QString CameraScanPage::instruction() const
{
    return m_instruction->text();
}

QString CameraScanPage::startError() const
{
    return m_startError.value_or(QString());
}

void CameraScanPage::showEvent(QShowEvent *event)
{
    SheetDialog::showEvent(event);
    // A page that is hidden and shown again does not schedule a second start.
    if (m_startScheduled)
        return;
    m_startScheduled = true;
    // After the first frame, so the page is on screen while the camera opens.
    QTimer::singleShot(0, this, [this] { startCamera(); });
}

QCoro::Task<> CameraScanPage::startCamera()
{
    // Makes repeated calls harmless: a retry during a start, or a return to the application with
    // the camera already running, does nothing.
    if (m_finished || m_starting || m_scanner->isRunning())
        co_return;
    QPointer<CameraScanPage> self(this);
    m_starting = true;
    // Both kinds of failure are cleared before the attempt, so an old message does not stay beside
    // the progress bar.
    m_startError.reset();
    m_scannerFailed = false;
    render();
    try {
        QCoro::Task<> starting = m_scanner->start();
        co_await std::move(starting);
    } catch (...) {
        // The page may have closed during the wait, so members are touched only if it still
        // exists.
        if (self)
            m_startError = QString::fromLatin1(kStartError);
    }
    if (!self)
        co_return;
    // Reached after success and failure alike. If the flag stayed set, no later attempt would get
    // past the first check.
    m_starting = false;
    render();
}

void CameraScanPage::handleDetection(const QStringList &codes)
{
    if (m_finished)
        return;
    // Trims, drops blanks and removes repeats before counting. " 123 " and "123" become one code
    // and are accepted, whereas "123" and "456" count as two and only change the instruction while
    // scanning goes on.
    QStringList distinct;
    for (const QString &code : codes) {
        const QString trimmed = code.trimmed();
        if (!trimmed.isEmpty() && !distinct.contains(trimmed))
            distinct.append(trimmed);
    }
    if (distinct.isEmpty())
        return;
    if (distinct.size() > 1) {
        m_instruction->setText(QString::fromLatin1(kSeveralCodes));
        m_instruction->setAccessibleName(m_instruction->text());
        return;
    }
    // Set before the wait in accept(), so another picture that arrives while the camera stops
    // cannot deliver a second code.
    m_finished = true;
    accept(distinct.front());
}

// Takes the code by value because it must survive the wait. The page closes only after the stop
// has completed.
QCoro::Task<> CameraScanPage::accept(QString code)
{
    QPointer<CameraScanPage> self(this);
    QCoro::Task<> stopping = m_scanner->stop();
    co_await std::move(stopping);
    if (!self)
        co_return;
    m_code = std::move(code);
    finish(QDialog::Accepted);
}

// A start that threw shows the error line with its retry button, while a failure signalled by the
// scanner replaces the camera view with the notice. Both retry buttons are disabled during a
// start.
void CameraScanPage::render()
{
    m_progress->setVisible(m_starting);
    showSpokenText(m_error, startError());
    m_retry->setVisible(m_startError.has_value());
    m_retry->setEnabled(!m_starting);
    m_tryAgain->setEnabled(!m_starting);
    m_viewStack->setCurrentIndex(m_scannerFailed ? 1 : 0);
}

QCoro::Task<std::optional<QString>> scanWithCamera(QWidget *context)
{
    QPointer<CameraScanPage> page = new CameraScanPage(context);
    QCoro::Task<int> running = page->run();
    const int result = co_await std::move(running);
    // A page destroyed during the wait gives no code, the same answer as leaving with "Back".
    if (!page)
        co_return std::nullopt;
    // The code is copied out before the page is handed over for deletion.
    const std::optional<QString> code = result == QDialog::Accepted ? page->code() : std::nullopt;
    page->deleteLater();
    co_return code;
}
