/*
 * Shows a decorative panel with a picture, a shade over it, and texts that scale with the width.
 * The child widgets are made once, and each resize passes through layoutTexts(), which sets their
 * area and the headline size. Painting covers only the background; the texts are labels lying
 * above it.
 */
#include "gui/signin/executive_login_hero.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "base/util/assets.h"
#include "print/fonts/icon_font.h"
#include "gui/kit/tavoly_brand.h"

namespace {

// The caption is also the icon's accessible name, because a pixmap has no text of its own. The id
// selector limits the rounded background to the box.
QWidget *featureLabel(Symbol symbol, const QString &text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 6, 14, 6);
    row->setSpacing(8);
    auto *icon = new QLabel(box);
    icon->setPixmap(IconFont::pixmap(symbol, QColor(TavolyBrand::Amber), 18, box->devicePixelRatioF()));
    icon->setAccessibleName(text);
    auto *caption = new QLabel(text, box);
    caption->setStyleSheet(QStringLiteral("color: white; font-weight: 600;"));
    row->addWidget(icon);
    row->addWidget(caption);
    box->setObjectName(QStringLiteral("feature"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#feature { background: rgba(255,255,255,0.12); border-radius: 16px; }"));
    return box;
}

}  // namespace

ExecutiveLoginHero::ExecutiveLoginHero(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("executive-login-hero"));
    // A failed load leaves the image null, and paintEvent() then fills the panel with plain navy.
    m_picture.load(Assets::path(QString::fromLatin1(PicturePath)));

    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setSpacing(14);
    // Takes up the spare height, pushing the texts to the bottom of the content area.
    column->addStretch(1);
    auto *bar = new QWidget(m_content);
    bar->setFixedSize(56, 6);
    bar->setStyleSheet(QStringLiteral("background: #FFB547; border-radius: 3px;"));
    column->addWidget(bar);
    m_headline = new QLabel(m_content);
    m_headline->setTextFormat(Qt::RichText);
    m_headline->setWordWrap(true);
    m_headline->setText(QStringLiteral("Your business.<br>In clear <span style=\"color:#FFB547\">view</span>."));
    m_headline->setAccessibleName(QStringLiteral("Your business. In clear view."));
    column->addWidget(m_headline);
    auto *line = new QLabel(QStringLiteral("Sales, stock and services. All in one place."), m_content);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.86); font-size: 17px;"));
    column->addWidget(line);
    auto *features = new QWidget(m_content);
    auto *featureRow = new QHBoxLayout(features);
    featureRow->setContentsMargins(0, 6, 0, 0);
    featureRow->setSpacing(10);
    featureRow->addWidget(featureLabel(Symbol::CashRegister, QStringLiteral("Sales & checkout"), features));
    featureRow->addWidget(featureLabel(Symbol::StorageBox, QStringLiteral("Inventory"), features));
    featureRow->addWidget(featureLabel(Symbol::BarChart, QStringLiteral("Reports"), features));
    featureRow->addStretch(1);
    column->addWidget(features);
    layoutTexts();
}

// The margin is 7.5% of the width, cut to a whole number and held within 28 to 72: 300 gives 22
// and so 28, 500 gives 37, 1200 gives 90 and so 72.
int ExecutiveLoginHero::marginFor(int width)
{
    return std::clamp(int(width * 0.075), 28, 72);
}

// Works the same way with 8.5% and limits of 40 and 72: 400 gives 34 and so 40, 700 gives 59, 1000
// gives 85 and so 72.
int ExecutiveLoginHero::headlineSizeFor(int width)
{
    return std::clamp(int(width * 0.085), 40, 72);
}

void ExecutiveLoginHero::layoutTexts()
{
    const int margin = marginFor(width());
    // The content widget is in no layout, so its place is set here. A panel of 500 by 700 has a
    // margin of 37 and a top inset of 65, leaving 426 by 598.
    m_content->setGeometry(rect().adjusted(margin, margin + 28, -margin, -margin));
    m_headline->setStyleSheet(QStringLiteral("color: white; font-weight: 800; font-size: %1px;")
                                  .arg(headlineSizeFor(width())));
}

void ExecutiveLoginHero::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTexts();
}

void ExecutiveLoginHero::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), QColor(TavolyBrand::Navy));
    } else {
        // Cover the panel, anchored at the bottom centre.
        const QSizeF scaled = QSizeF(m_picture.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2.0, height() - scaled.height(),
                            scaled.width(), scaled.height());
        painter.drawImage(target, m_picture);
    }
    // Drawn over the picture and the plain fill alike, densest at the top and thinning towards the
    // bottom.
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0.0, QColor(6, 20, 33, 235));
    shade.setColorAt(0.55, QColor(6, 20, 33, 150));
    shade.setColorAt(1.0, QColor(6, 20, 33, 90));
    painter.fillRect(rect(), shade);
}
