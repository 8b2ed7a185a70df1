/*
 * Draws the status card of an M-Pesa attempt. All changes go through showStatus(), which takes the
 * title and colour from the state, builds the text and receipt line, and returns early if nothing
 * shown would differ. Colours, symbol and fade are touched only when the state changes; a new text
 * or receipt alone just replaces the labels. Each real change is also passed to assistive
 * technology. The constructor makes the first call itself, so the card is complete from the start.
 */
#include "gui/checkout/daraja_payment_status.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "base/checkout/daraja_attempt.h"
#include "print/fonts/icon_font.h"

namespace {

constexpr int SymbolSize = 44;

// The numbers are character codes in the icon font. A state not listed, including the empty one,
// gets the smartphone.
char32_t symbolOf(const QString &state)
{
    if (state == QLatin1String("paid"))
        return 0xe86c;  // check_circle
    if (state == QLatin1String("failed") || state == QLatin1String("rejected"))
        return 0xe5c9;  // cancel
    if (state == QLatin1String("sandbox_paid"))
        return 0xea4b;  // science (a flask)
    if (state == QLatin1String("paid_review"))
        return 0xe88e;  // info
    return 0xe32c;      // smartphone
}

// Alpha runs from 0 to 255 in a Qt style sheet, so the 24 used for the card's background is about
// 9 percent opaque and the 40 behind the symbol about 16 percent.
QString rgba(const QColor &color, int alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

}  // namespace

DarajaPaymentStatus::DarajaPaymentStatus(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("daraja-status"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(8);
    m_symbol = new QLabel(this);
    m_symbol->setAlignment(Qt::AlignCenter);
    // The box is 44 + 28 = 72 pixels square. The symbol's style uses half of that, 36, as its
    // radius, which makes the tint a circle.
    m_symbol->setFixedSize(SymbolSize + 28, SymbolSize + 28);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(19);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    column->addWidget(m_title);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    column->addWidget(m_text);
    m_receipt = new QLabel(this);
    m_receipt->setAlignment(Qt::AlignCenter);
    m_receipt->setTextFormat(Qt::PlainText);
    m_receipt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_receipt);
    m_fade = new QGraphicsOpacityEffect(this);
    // The effect rests at full opacity, so the card is visible even when no fade has run.
    m_fade->setOpacity(1.0);
    setGraphicsEffect(m_fade);
    m_animation = new QPropertyAnimation(m_fade, "opacity", this);
    m_animation->setDuration(200);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    showStatus(QString(), QString(), QString());
}

void DarajaPaymentStatus::showStatus(const QString &state, const QString &message, const QString &receipt)
{
    const daraja_attempt::Look look = daraja_attempt::look(state);
    const QColor color = QColor::fromRgb(look.rgb);
    const QString text = daraja_attempt::cardText(state, message);
    const QString receiptText = receipt.isEmpty() ? QString() : QStringLiteral("M-Pesa receipt: ") + receipt;
    const bool stateChanged = state != m_state;
    // The title depends on the state alone and needs no comparison. Returning here keeps repeated
    // checks with the same answer from being announced again.
    if (!stateChanged && m_text->text() == text && m_receipt->text() == receiptText)
        return;
    if (stateChanged) {
        // The border is bound to the object name set in the constructor; without it the rule would
        // reach the labels inside too, since a style sheet passes down to children. Renaming the
        // object would lose the frame.
        setStyleSheet(QStringLiteral("#daraja-status { background: %1; border: 1px solid %2; border-radius: 14px; }"
                                     "#daraja-status QLabel { background: transparent; }")
                          .arg(rgba(color, 24), color.name()));
        m_symbol->setPixmap(IconFont::icon(symbolOf(state), color).pixmap(SymbolSize, SymbolSize));
        m_symbol->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(rgba(color, 40)).arg((SymbolSize + 28) / 2));
        m_title->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        m_receipt->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(color.name()));
        m_title->setText(look.title);
        // This must be tested before m_state is overwritten: the starting marker means the
        // constructor's call, which shows the card without a fade.
        if (m_state != QLatin1String("\x01"))
            m_animation->start();
        m_state = state;
    }
    m_text->setText(text);
    m_receipt->setText(receiptText);
    m_receipt->setVisible(!receiptText.isEmpty());
    // An empty receipt leaves a trailing space after joining, which trimmed() removes.
    const QString spoken = QStringList({look.title, text, receiptText}).join(u' ').trimmed();
    setAccessibleName(look.title);
    setAccessibleDescription(spoken);
    // Announced like a live region: assistive technology hears the new status.
    QAccessibleEvent announcement(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&announcement);
}

QString DarajaPaymentStatus::title() const
{
    return m_title->text();
}

QString DarajaPaymentStatus::text() const
{
    return m_text->text();
}

QString DarajaPaymentStatus::receiptLine() const
{
    // Answers from the label's own visibility, so it works before the card is on screen.
    return m_receipt->isVisibleTo(this) ? m_receipt->text() : QString();
}
