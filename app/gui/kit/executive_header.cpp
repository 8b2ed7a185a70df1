/*
 * Lays three transparent labels over a gradient that the widget paints itself. The texts are fixed
 * at construction, while the accent colour is read again on each paint; a change of the workspace
 * appearance therefore needs only a repaint.
 */
#include "gui/kit/executive_header.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "gui/kit/app_theme.h"
#include "gui/kit/tavoly_brand.h"
#include "base/session/workspace_appearance.h"

namespace {

QLabel *textLabel(const QString &text, int lineHeightPercent, const QString &style, QWidget *parent)
{
    // Rich text only to set the line height; the text itself is escaped.
    auto *label = new QLabel(QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
                                 .arg(lineHeightPercent)
                                 .arg(text.toHtmlEscaped()),
                             parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // The label's own text is markup, so the plain text is given for screen readers.
    label->setAccessibleName(text);
    // The style passed in must end with a semicolon, because another rule is appended to it.
    label->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    return label;
}

}  // namespace

ExecutiveHeader::ExecutiveHeader(const QString &eyebrow, const QString &title,
                                 const QString &description, QWidget *parent)
    : QWidget(parent), m_eyebrow(eyebrow), m_title(title), m_description(description)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Padding, Padding, Padding, Padding);
    // No general spacing: the gaps of 14 and 10 pixels are added by hand between the labels.
    layout->setSpacing(0);

    auto *eyebrowLabel = new QLabel(eyebrow, this);
    QFont eyebrowFont = font();
    eyebrowFont.setPixelSize(11);
    eyebrowFont.setBold(true);
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    eyebrowLabel->setFont(eyebrowFont);
    eyebrowLabel->setTextFormat(Qt::PlainText);
    eyebrowLabel->setAccessibleName(eyebrow);
    eyebrowLabel->setStyleSheet(QStringLiteral("color: #BCECE9; background: transparent;"));

    auto *titleLabel = textLabel(title, 115, QStringLiteral("color: #FFFFFF;"), this);
    QFont titleFont = font();
    titleFont.setPixelSize(28);
    titleFont.setWeight(QFont::ExtraBold);
    titleLabel->setFont(titleFont);

    auto *descriptionLabel = textLabel(description, 150, QStringLiteral("color: #D6E3F0;"), this);

    layout->addWidget(eyebrowLabel);
    layout->addSpacing(14);
    layout->addWidget(titleLabel);
    layout->addSpacing(10);
    layout->addWidget(descriptionLabel);

    // update() has several overloads, so the one without arguments is picked by name. With this
    // widget as the context, the connection ends when the header is destroyed.
    connect(&workspaceAppearance(), &WorkspaceAppearance::changed, this,
            qOverload<>(&QWidget::update));
}

void ExecutiveHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Runs straight from left to right, whatever the height.
    QLinearGradient gradient(rect().topLeft(), rect().topRight());
    gradient.setColorAt(0.0, QColor::fromRgba(TavolyBrand::Navy));
    gradient.setColorAt(0.5, QColor::fromRgba(0xFF1C3E5A));
    // The accent end has 0.9 opacity, so a little of what lies behind the banner shows through at
    // the right.
    gradient.setColorAt(1.0, withOpacity(QColor::fromRgba(workspaceAppearance().accent()), 0.9));
    // Without a pen the rounded shape gets no outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(rect()), CornerRadius, CornerRadius);
}
