/*
 * A modal dialog that draws whatever CheckoutReceiptState reports and sends button presses back to
 * it. Each changed signal runs render, which picks one of four stacked pages (spinner, quick
 * preview, PDF or faint placeholder) and sets the message and buttons. The preview widget and the
 * PDF buffer are created only when first needed. The state can also wait for a paint of the
 * dialog: nextFrame stores a shared waiter, and paintEvent resolves it with true or the destructor
 * with false. Closing passes through reject, which refuses while busy, and then done, which closes
 * the state.
 */
#include "gui/receipts/checkout_receipt_dialog.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <utility>

#include "gui/kit/spoken_text.h"
#include "gui/kit/app_theme.h"
#include "gui/kit/apply_theme.h"
#include "print/receipts/checkout_receipt_state.h"
#include "gui/receipts/fast_receipt_preview.h"
#include "print/receipts/receipt_glyph.h"

namespace {

// The page area is 620 pixels wide and takes 58% of the window's height, but never less than 320.
// A window 800 high gives 464; one 500 high would give 290 and so gets 320.
constexpr int ContentWidth = 620;
constexpr double ContentHeightShare = 0.58;
constexpr int MinimumContentHeight = 320;

// The turning arc shown while the receipt resolves.
class ReceiptSpinner : public QWidget {
public:
    explicit ReceiptSpinner(QWidget *parent) : QWidget(parent), m_turn(new QVariantAnimation(this))
    {
        setFixedSize(44, 44);
        setAccessibleName(QStringLiteral("Loading receipt"));
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(1100);
        // A loop count of -1 repeats until stopped. As 360 degrees looks the same as 0, the
        // restart is not visible.
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    // The animation is tied to visibility, so it causes no repaints while another page of the
    // stack is on show.
    void showEvent(QShowEvent *) override { m_turn->start(); }
    void hideEvent(QHideEvent *) override { m_turn->stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme theme = themeOf(this);
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        painter.setPen(QPen(withOpacity(theme.scheme.primary, 0.16), 4));
        painter.drawEllipse(box);
        painter.setPen(QPen(theme.scheme.primary, 4, Qt::SolidLine, Qt::RoundCap));
        // QPainter counts angles in sixteenths of a degree, counter-clockwise when positive, so
        // the minus sign makes the arc turn clockwise. At 90 degrees the start is -1440, and the
        // span of 1600 covers 100 degrees.
        const int start = -qRound(m_turn->currentValue().toDouble() * 16);
        painter.drawArc(box, start, 100 * 16);
    }

private:
    QVariantAnimation *m_turn;
};

// Tells failures from other messages by comparing the whole text with the three failure constants.
// A failure text with anything added to it would not match and would be coloured as an ordinary
// message.
bool isFailureMessage(const QString &text)
{
    for (const char *failure : {CheckoutReceiptState::LoadFailedText, CheckoutReceiptState::PreviewFailedText,
                                CheckoutReceiptState::ActionFailedText}) {
        if (text == QString::fromUtf8(failure))
            return true;
    }
    return false;
}

// Measures the top-level window around the parent, or the primary screen when there is no parent.
// If neither exists the height stays 0 and the minimum applies.
int contentHeight(const QWidget *parent)
{
    int windowHeight = 0;
    if (parent)
        windowHeight = parent->window()->height();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        windowHeight = screen->availableGeometry().height();
    return qMax(MinimumContentHeight, qRound(windowHeight * ContentHeightShare));
}

}  // namespace

CheckoutReceiptDialog::CheckoutReceiptDialog(std::shared_ptr<Api> api, ReceiptRequest request,
                                             QWidget *parent)
    : QDialog(parent), m_state(new CheckoutReceiptState(std::move(api), std::move(request), this))
{
    setObjectName(QStringLiteral("checkoutReceiptDialog"));
    setModal(true);
    applyTheme(this, themeOf(parent));
    // A dialog is a window of its own and does not take the text colour from the page under it.
    setStyleSheet(styleSheet()
                  + QStringLiteral("\nQLabel, QCheckBox { color: %1; }").arg(themeOf(this).text.name(QColor::HexArgb)));
    // Must come before the lines that follow: render writes to the widgets created here, and
    // m_pages does not exist until then.
    buildContent();
    // A fixed size keeps the dialog from changing shape as the pages take turns. It is computed
    // once, so later resizing of the parent window has no effect.
    m_pages->setFixedSize(ContentWidth, contentHeight(parent));

    m_state->setDialogParent(this);
    // The state asks only while it is open, and it closes with the dialog.
    m_state->setFrameWait([this] { return nextFrame(); });
    // The first render is called by hand, because the state has not signalled anything to this
    // dialog yet.
    connect(m_state, &CheckoutReceiptState::changed, this, &CheckoutReceiptDialog::render);
    render();
}

// Covers a dialog destroyed without passing through done, so close can run a second time here. The
// state is a child object, deleted only later by the base class, and is therefore still alive at
// this point.
CheckoutReceiptDialog::~CheckoutReceiptDialog()
{
    m_state->close();
    // A frame that will never come releases its waiter.
    if (const auto waiter = std::exchange(m_frameWaiter, nullptr))
        waiter->resolve(false);
}

// Kept apart from the constructor because nextFrame answers false while the dialog is hidden: work
// that waits for a drawn frame needs the dialog to be on screen first.
void CheckoutReceiptDialog::start()
{
    m_state->load();
}

// Creates the widgets once, in visual order from header to button row. Text, visibility and
// enabled state that depend on the receipt are left to render.
void CheckoutReceiptDialog::buildContent()
{
    const AppTheme theme = themeOf(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *badge = new QLabel(this);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(receiptGlyphIcon(ReceiptGlyph::Receipt, theme.scheme.onPrimaryContainer)
                         .pixmap(QSize(26, 26), devicePixelRatioF()));
    // The radius is half of the 44-pixel side, which turns the square label into a circle.
    badge->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 22px;")
                             .arg(theme.scheme.primaryContainer.name()));
    header->addWidget(badge, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_heading = new QLabel(this);
    QFont headingFont = m_heading->font();
    headingFont.setPixelSize(20);
    headingFont.setWeight(QFont::DemiBold);
    m_heading->setFont(headingFont);
    titles->addWidget(m_heading);
    m_summary = new QLabel(this);
    m_summary->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titles->addWidget(m_summary);
    header->addLayout(titles, 1);
    column->addLayout(header);

    m_pages = new QStackedWidget(this);
    m_loadingPage = new QWidget(m_pages);
    auto *loading = new QVBoxLayout(m_loadingPage);
    loading->addStretch(1);
    loading->addWidget(new ReceiptSpinner(m_loadingPage), 0, Qt::AlignHCenter);
    loading->addStretch(1);
    m_pages->addWidget(m_loadingPage);

    m_previewPage = new QWidget(m_pages);
    auto *previewColumn = new QVBoxLayout(m_previewPage);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(6);
    m_showPdf = new QPushButton(QStringLiteral("Show PDF layout"), m_previewPage);
    m_showPdf->setProperty(ThemeRole::ButtonVariant, QStringLiteral("text"));
    m_showPdf->setAccessibleName(m_showPdf->text());
    m_showPdf->setIcon(receiptGlyphIcon(ReceiptGlyph::PdfDocument, theme.scheme.primary));
    connect(m_showPdf, &QPushButton::clicked, this, [this] { m_state->showPdf(); });
    // This stretch keeps the button at the bottom until the preview exists. showPreview inserts
    // the preview at index 0 and expects to find the stretch at index 1, so the order here
    // matters.
    previewColumn->addStretch(1);
    previewColumn->addWidget(m_showPdf, 0, Qt::AlignHCenter);
    m_pages->addWidget(m_previewPage);

    // View and document are joined now but the document stays empty until showPdfDocument loads
    // the bytes.
    m_pdfDocument = new QPdfDocument(this);
    m_pdfView = new QPdfView(m_pages);
    m_pdfView->setAccessibleName(QStringLiteral("Receipt PDF"));
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_pdfView->setDocumentMargins(QMargins(12, 12, 12, 12));
    m_pdfView->setDocument(m_pdfDocument);
    m_pages->addWidget(m_pdfView);

    // Nothing to show: a faint receipt keeps the space from looking broken.
    m_failedPage = new QWidget(m_pages);
    auto *failed = new QVBoxLayout(m_failedPage);
    auto *faint = new QLabel(m_failedPage);
    faint->setPixmap(receiptGlyphIcon(ReceiptGlyph::Receipt, withOpacity(theme.scheme.onSurfaceVariant, 0.18))
                         .pixmap(QSize(96, 96), devicePixelRatioF()));
    faint->setAlignment(Qt::AlignCenter);
    failed->addWidget(faint);
    m_pages->addWidget(m_failedPage);
    column->addWidget(m_pages, 1);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("receiptMessage"));
    m_message->setWordWrap(true);
    // Plain text stops QLabel from reading characters such as "<" in a message as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setMaximumWidth(ContentWidth);
    column->addWidget(m_message);

    m_busyBar = new QProgressBar(this);
    // Equal limits of 0 put the bar into Qt's indeterminate mode, which shows activity without a
    // percentage.
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedHeight(4);
    m_busyBar->setAccessibleName(QStringLiteral("Working"));
    m_busyBar->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; border-radius: 2px; }"
                                            "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                                 .arg(withOpacity(theme.scheme.primary, 0.16).name(QColor::HexArgb),
                                      theme.scheme.primary.name()));
    // Keeps its place while hidden, so the buttons do not jump as actions start and end.
    QSizePolicy busyPolicy = m_busyBar->sizePolicy();
    busyPolicy.setRetainSizeWhenHidden(true);
    m_busyBar->setSizePolicy(busyPolicy);
    column->addWidget(m_busyBar);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    column->addLayout(buttons);
    // addButton marks it as outlined, and the next line replaces that variant with the text one.
    m_close = addButton(QStringLiteral("Close"), false);
    m_close->setProperty(ThemeRole::ButtonVariant, QStringLiteral("text"));
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    m_retry = addButton(QStringLiteral("Retry receipt"), true);
    m_save = addButton(QStringLiteral("Save PDF"), false);
    m_save->setIcon(receiptGlyphIcon(ReceiptGlyph::Download, theme.scheme.primary));
    m_share = addButton(QStringLiteral("Share PDF"), false);
    m_share->setIcon(receiptGlyphIcon(ReceiptGlyph::Share, theme.scheme.primary));
    m_printDialog = addButton(QStringLiteral("Print dialog"), false);
    m_print = addButton(QStringLiteral("Print / retry print"), true);
    m_print->setIcon(receiptGlyphIcon(ReceiptGlyph::Printer, theme.scheme.onPrimary));
    for (QPushButton *button : {m_retry, m_save, m_share, m_printDialog, m_print})
        buttons->addWidget(button);

    using Action = CheckoutReceiptState::Action;
    // Goes through reject rather than done, so the button obeys the same busy check as Escape.
    connect(m_close, &QPushButton::clicked, this, &CheckoutReceiptDialog::reject);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_state->load(); });
    connect(m_save, &QPushButton::clicked, this, [this] { m_state->perform(Action::Download); });
    connect(m_share, &QPushButton::clicked, this, [this] { m_state->perform(Action::Share); });
    connect(m_printDialog, &QPushButton::clicked, this, [this] { m_state->perform(Action::Dialog); });
    connect(m_print, &QPushButton::clicked, this, [this] { m_state->perform(Action::Print); });
}

QPushButton *CheckoutReceiptDialog::addButton(const QString &text, bool filled)
{
    auto *button = new QPushButton(text, this);
    button->setAccessibleName(text);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them, possibly starting a print.
    button->setAutoDefault(false);
    if (!filled)
        button->setProperty(ThemeRole::ButtonVariant, QStringLiteral("outlined"));
    return button;
}

// Brings all widgets in line with the state and may be called any number of times. It works from
// the current values alone, so the order in which changes arrived does not matter.
void CheckoutReceiptDialog::render()
{
    const CheckoutReceiptState &state = *m_state;
    const bool hasData = state.data().has_value();
    const bool busy = state.busy();

    setWindowTitle(state.title());
    m_heading->setText(state.title());
    m_summary->setText(state.summary());
    m_summary->setVisible(!state.summary().isEmpty());

    // The order sets the priority: loading hides older content, and the PDF wins over the preview
    // when it has been asked for. Both of those need data, and showPreview dereferences it without
    // a check of its own.
    if (state.loading())
        m_pages->setCurrentWidget(m_loadingPage);
    else if (hasData && state.showingPdf())
        showPdfDocument();
    else if (hasData)
        showPreview();
    else
        m_pages->setCurrentWidget(m_failedPage);
    m_showPdf->setEnabled(!busy);

    const QString message = state.message();
    showSpokenText(m_message, message);
    const AppTheme theme = themeOf(this);
    const bool failure = isFailureMessage(message);
    m_message->setStyleSheet(QStringLiteral("QLabel#receiptMessage { background-color: %1; color: %2;"
                                            " border-radius: 10px; padding: 10px 14px; }")
                                 .arg((failure ? theme.scheme.errorContainer : theme.scheme.secondaryContainer).name(),
                                      (failure ? theme.scheme.onErrorContainer : theme.scheme.onSecondaryContainer).name()));
    m_busyBar->setVisible(busy);

    m_close->setEnabled(!busy);
    // Hidden again as soon as a retry is loading, so it cannot be pressed twice for the same
    // failure.
    m_retry->setVisible(state.loadFailed() && !state.loading());
    for (QPushButton *button : {m_save, m_share, m_print}) {
        button->setVisible(hasData);
        button->setEnabled(!busy);
    }
    // Offered only with direct printing set, in addition to the ordinary print button.
    m_printDialog->setVisible(hasData && state.settings().direct);
    m_printDialog->setEnabled(!busy);
}

void CheckoutReceiptDialog::showPreview()
{
    // Built once from the data present at the first call; later renders only switch to it.
    if (!m_preview) {
        m_preview = new FastReceiptPreview(*m_state->data(), m_previewPage);
        static_cast<QVBoxLayout *>(m_previewPage->layout())->insertWidget(0, m_preview, 1);
        // The stretch that held the place of the preview is no longer needed.
        QLayoutItem *spacer = m_previewPage->layout()->itemAt(1);
        // Only a spacer is removed, so the Show PDF button cannot be deleted by mistake. takeAt
        // hands over ownership of the layout item, hence the delete.
        if (spacer && spacer->spacerItem())
            delete m_previewPage->layout()->takeAt(1);
    }
    m_pages->setCurrentWidget(m_previewPage);
}

void CheckoutReceiptDialog::showPdfDocument()
{
    // Loads at most once. Without bytes the buffer stays unset, so a later render tries again.
    if (!m_pdfBuffer && m_state->pdf()) {
        // The bytes stay in memory: a receipt names the customer and is not left in a file.
        m_pdfBuffer = new QBuffer(this);
        // QBuffer ignores setData while it is open, so the data goes in first. The document reads
        // from this device, which is why the buffer is a member that lives on rather than a local.
        m_pdfBuffer->setData(*m_state->pdf());
        m_pdfBuffer->open(QIODevice::ReadOnly);
        m_pdfDocument->load(m_pdfBuffer);
    }
    m_pages->setCurrentWidget(m_pdfView);
}

QString CheckoutReceiptDialog::messageText() const
{
    // isVisibleTo asks whether the label itself is hidden, regardless of whether the dialog is on
    // screen. Text left in a hidden label is not reported.
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

QString CheckoutReceiptDialog::contentName() const
{
    QWidget *current = m_pages->currentWidget();
    if (current == m_loadingPage)
        return QStringLiteral("loading");
    if (current == m_previewPage)
        return QStringLiteral("preview");
    if (current == m_pdfView)
        return QStringLiteral("pdf");
    return QStringLiteral("failed");
}

// Escape and the window's close button reach this method too, through QDialog, so the one check
// covers them all. When allowed, the base call continues into done.
void CheckoutReceiptDialog::reject()
{
    // Closing in the middle of a print or save would leave the cashier unsure what happened.
    if (m_state->busy())
        return;
    QDialog::reject();
}

// The state is closed before the base class hides the dialog and emits finished, so receivers of
// that signal find it already closed. There is no busy check here: a direct call to done ends the
// dialog at once.
void CheckoutReceiptDialog::done(int result)
{
    m_state->close();
    QDialog::done(result);
}

// Most paints find no waiter and do nothing extra. The member is emptied before resolve, so each
// waiter is resolved once and one stored during that call is not wiped out.
void CheckoutReceiptDialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    if (const auto waiter = std::exchange(m_frameWaiter, nullptr))
        waiter->resolve(true);
}

// Answers true only if a paint followed the call and the dialog is still there and visible. A
// hidden dialog gets false at once, as no paint would come to end the wait.
QCoro::Task<bool> CheckoutReceiptDialog::nextFrame()
{
    if (!isVisible())
        co_return false;
    QPointer<CheckoutReceiptDialog> self(this);
    const auto waiter = std::make_shared<ApiSharedCall<bool>>();
    m_frameWaiter = waiter;
    // Only schedules a paint, which arrives through the event loop after the waiter is in place.
    update();
    QCoro::Task<bool> drawing = ApiSharedCall<bool>::wait(waiter);
    const bool drawn = co_await std::move(drawing);
    // The order of the tests matters: the destructor resolves with false, and the expression then
    // stops before isVisible is called on a dialog being destroyed.
    co_return drawn && self && isVisible();
}
