/*
 * Shows a payment breakdown as a ring and a legend, both fed from one PaymentMix that is computed
 * in the constructor. The ring view copies the values and texts it paints, and the legend is built
 * once from the same rows, so neither follows later changes to the payments. Resizing only turns
 * the shared box layout between vertical and horizontal; the layout's direction is itself the
 * record of which arrangement is in force.
 */
#include "gui/management/finance_payment_mix.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

#include "gui/kit/apply_theme.h"
#include "gui/management/finance_empty.h"
#include "gui/management/finance_text.h"
#include "print/management/finance_donut_painter.h"

namespace {

constexpr int CentreWidth = 105;

// The ring with the currency and total over its centre.
class DonutView : public QWidget {
public:
    DonutView(const finance_geometry::PaymentMix &mix, QString currency, QWidget *parent)
        : QWidget(parent), m_values(mix.values), m_currency(std::move(currency)), m_total(mix.totalText)
    {
        setFixedSize(int(finance_geometry::DonutSide), int(finance_geometry::DonutSide));
        setAccessibleName(mix.summary);
    }

protected:
    // The ring is painted first and the two texts over it, so the order of the calls matters.
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme theme = themeOf(this);
        const QColor track = theme.scheme.outlineVariant.isValid() ? theme.scheme.outlineVariant : theme.scheme.outline;
        QPainter painter(this);
        FinanceDonutPainter(m_values, FinanceDonutPainter::segmentColours(), track).paint(painter, size());
        const QColor text = theme.scheme.onSurface.isValid() ? theme.scheme.onSurface : theme.text;
        painter.setPen(text);
        QFont currency = font();
        currency.setWeight(QFont::DemiBold);
        QFont total = font();
        total.setPixelSize(21);
        total.setWeight(QFont::ExtraBold);
        // A total wider than the 105 px centre gets a smaller font: 140 px of text at 21 px gives
        // 21 * 105 / 140 = 15.75, rounded down to 15 px. The heights below are measured after
        // this, with the font that is drawn.
        total = finance_text::shrunkToFit(m_total, total, CentreWidth);
        const qreal currencyHeight = QFontMetricsF(currency).height();
        const qreal totalHeight = QFontMetricsF(total).height();
        // Currency and total are centred as one block. In a 190 px square, lines of 16 and 28 px
        // start at (190 - 44) / 2 = 73, and the 105 px box starts at 42.5 from the left.
        const qreal top = (height() - currencyHeight - totalHeight) / 2;
        const qreal left = (width() - CentreWidth) / 2.0;
        painter.setFont(currency);
        painter.drawText(QRectF(left, top, CentreWidth, currencyHeight), Qt::AlignCenter, m_currency);
        painter.setFont(total);
        painter.drawText(QRectF(left, top + currencyHeight, CentreWidth, totalHeight), Qt::AlignCenter, m_total);
    }

private:
    QList<double> m_values;
    QString m_currency;
    QString m_total;
};

class Dot : public QWidget {
public:
    Dot(QColor colour, QWidget *parent) : QWidget(parent), m_colour(std::move(colour)) { setFixedSize(11, 11); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(rect());
    }

private:
    QColor m_colour;
};

}  // namespace

// Members are initialised in the order of their declaration, m_mix before m_currency, so
// paymentMix still reads the full currency text before it is moved away. Swapping the two
// declarations would hand it a moved-from string.
FinancePaymentMix::FinancePaymentMix(const Json &payments, QString currency, QWidget *parent)
    : QWidget(parent), m_mix(finance_geometry::paymentMix(payments, currency)), m_currency(std::move(currency))
{
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_donut = new DonutView(m_mix, m_currency, this);
    m_layout->addWidget(m_donut, 0, Qt::AlignTop | Qt::AlignLeft);

    m_legend = new QWidget(this);
    auto *rows = new QVBoxLayout(m_legend);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // An empty mix puts its summary sentence into the legend; the ring is still shown.
    if (m_mix.empty)
        rows->addWidget(new FinanceEmpty(m_mix.summary, m_legend));
    const QList<QColor> colours = FinanceDonutPainter::segmentColours();
    for (const finance_geometry::PaymentRow &row : m_mix.rows) {
        auto *line = new QWidget(m_legend);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 10, 0, 10);
        layout->setSpacing(10);
        // row.colour is an index into the same colour list the ring is painted with, which ties a
        // dot to its segment. It must lie within that list.
        layout->addWidget(new Dot(colours.at(row.colour), line), 0, Qt::AlignVCenter);
        auto *name = new QLabel(row.name, line);
        name->setTextFormat(Qt::PlainText);
        QFont bold = name->font();
        bold.setWeight(QFont::DemiBold);
        name->setFont(bold);
        name->setAccessibleName(row.name);
        // The name takes the spare width, which pushes the amount to the right edge.
        layout->addWidget(name, 1);
        auto *amount = new QLabel(row.amount, line);
        amount->setTextFormat(Qt::PlainText);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setAccessibleName(row.amount);
        layout->addWidget(amount);
        rows->addWidget(line);
    }
    m_layout->addWidget(m_legend, 1);
}

bool FinancePaymentMix::legendBeside() const
{
    return m_layout->direction() == QBoxLayout::LeftToRight;
}

void FinancePaymentMix::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool beside = width() >= finance_geometry::LegendBesideDonutFrom;
    // The layout is touched only when the width crosses the threshold, not at each resize step.
    // Going from 449 to 450 px switches to side by side with a gap of 24; going back restores the
    // column with a gap of 12.
    if (beside != legendBeside()) {
        m_layout->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_layout->setSpacing(beside ? 24 : 12);
    }
}
