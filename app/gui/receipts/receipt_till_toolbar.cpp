/*
 * Lays out two text buttons by hand and runs the coroutines behind them. A click on the first
 * reads the stored receipt from TillReceiptStore and turns it into a ReceiptRequest, either with
 * the snapshot itself or with the id of a sale whose receipt is still pending, then awaits the
 * checkout receipt dialog. A click on the second awaits the settings dialog. Size hints,
 * heightForWidth and placeButtons all build on the buttons' own size hints, so the height asked of
 * the layout matches where the buttons end up.
 */
#include "gui/receipts/receipt_till_toolbar.h"

#include <QPointer>
#include <QPushButton>

#include "gui/kit/apply_theme.h"
#include "gui/kit/message_bar.h"
#include "gui/receipts/checkout_receipts.h"
#include "print/receipts/receipt_glyph.h"
#include "gui/receipts/receipt_settings_dialog.h"
#include "base/receipts/till_receipt_store.h"
#include "base/session/request_scope.h"

ReceiptTillToolbar::ReceiptTillToolbar(std::shared_ptr<Api> api, QString userId, bool enabled,
                                       QWidget *parent)
    : QWidget(parent), m_api(std::move(api)), m_userId(std::move(userId))
{
    const QColor color = themeOf(parent).scheme.primary;
    m_last = new QPushButton(QStringLiteral("Last receipt"), this);
    m_last->setIcon(receiptGlyphIcon(ReceiptGlyph::Receipt, color));
    m_settings = new QPushButton(QStringLiteral("Receipt settings"), this);
    m_settings->setIcon(receiptGlyphIcon(ReceiptGlyph::Printer, color));
    for (QPushButton *button : {m_last, m_settings}) {
        button->setAccessibleName(button->text());
        button->setProperty(ThemeRole::ButtonVariant, QStringLiteral("text"));
    }
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_last, &QPushButton::clicked, this, [this] { openLastReceipt(); });
    connect(m_settings, &QPushButton::clicked, this, [this] { openSettings(); });

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag in the policy a parent layout would not ask heightForWidth, and the second
    // row would get no room.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setActionsEnabled(enabled);
    placeButtons();
}

// Replaces the values for the next click; an openLastReceipt that is already waiting goes on with
// the copies it took at its start.
void ReceiptTillToolbar::setSession(std::shared_ptr<Api> api, QString userId)
{
    m_api = std::move(api);
    m_userId = std::move(userId);
}

void ReceiptTillToolbar::setActionsEnabled(bool enabled)
{
    m_last->setEnabled(enabled);
    m_settings->setEnabled(enabled);
}

QCoro::Task<> ReceiptTillToolbar::openLastReceipt()
{
    // Taken before the first suspension, so stillSame() can tell after a wait whether this widget
    // may still show the outcome.
    const RequestScope scope(m_api, nullptr, this);
    const std::shared_ptr<Api> api = m_api;
    const QString userId = m_userId;
    try {
        const TillReceiptStore store(api);
        QCoro::Task<std::optional<Json>> reading = store.read(TillReceiptStore::lastReceiptName(userId));
        const std::optional<Json> stored = co_await std::move(reading);
        if (!scope.stillSame())
            co_return;
        if (!stored) {
            message(this, QString::fromUtf8(NoReceiptText));
            co_return;
        }
        ReceiptRequest request;
        request.userId = userId;
        // A marker holds no receipt to show, so only its sale id is passed on; an empty id leaves
        // both saleId and snapshot unset.
        if (TillReceiptStore::isPendingReceiptMarker(*stored)) {
            // The sale was recorded but its receipt never arrived: the dialog fetches it now.
            if (const QString saleId = json::textAt(*stored, "sale_id"); !saleId.isEmpty())
                request.saleId = saleId;
        } else {
            request.snapshot = *stored;
        }
        QCoro::Task<> opening = openCheckoutReceipt(this, api, std::move(request));
        co_await std::move(opening);
    } catch (...) {
        // Failures of the store and of the receipt dialog both arrive here; nothing is shown once
        // the scope has changed.
        if (scope.stillSame())
            message(this, QString::fromUtf8(ReadFailedText));
    }
}

QCoro::Task<> ReceiptTillToolbar::openSettings()
{
    QCoro::Task<> opening = openReceiptSettings(this, m_api);
    co_await std::move(opening);
}

bool ReceiptTillToolbar::fitsOneRow(int width) const
{
    // Widths of 100 and 140 need 100 + 8 + 140 = 248: at 248 the buttons share a row, at 247 they
    // wrap.
    return m_last->sizeHint().width() + Spacing + m_settings->sizeHint().width() <= width;
}

QSize ReceiptTillToolbar::sizeHint() const
{
    const QSize last = m_last->sizeHint();
    const QSize settings = m_settings->sizeHint();
    return QSize(last.width() + Spacing + settings.width(), qMax(last.height(), settings.height()));
}

QSize ReceiptTillToolbar::minimumSizeHint() const
{
    // The width of the stacked form, where the wider button decides; the height is that of one
    // row, as heightForWidth asks for the second.
    const QSize last = m_last->sizeHint();
    const QSize settings = m_settings->sizeHint();
    return QSize(qMax(last.width(), settings.width()), qMax(last.height(), settings.height()));
}

int ReceiptTillToolbar::heightForWidth(int width) const
{
    const int last = m_last->sizeHint().height();
    const int settings = m_settings->sizeHint().height();
    // With both buttons 32 high this gives 32 for one row and 32 + 8 + 32 = 72 for two.
    return fitsOneRow(width) ? qMax(last, settings) : last + Spacing + settings;
}

void ReceiptTillToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void ReceiptTillToolbar::placeButtons()
{
    const QSize last = m_last->sizeHint();
    const QSize settings = m_settings->sizeHint();
    m_last->setGeometry(QRect(QPoint(0, 0), last));
    if (fitsOneRow(width()))
        m_settings->setGeometry(QRect(QPoint(last.width() + Spacing, 0), settings));
    else
        m_settings->setGeometry(QRect(QPoint(0, last.height() + Spacing), settings));
}
