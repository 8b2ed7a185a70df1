/*
 * Reduces the daily rows to a bar series once, at construction, and stacks a painted canvas, the
 * two end dates and the empty-period line in one column. The canvas keeps its own list of values
 * and has no setter, so different rows need a new chart. Bars are drawn on each paint, while the
 * labels are ordinary child widgets built once.
 */
#include "gui/management/finance_bar_chart.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"
#include "gui/kit/flow_layout.h"
#include "print/management/finance_bar_painter.h"

namespace {

// The drawing area: repainted from the series whenever it is shown or resized.
class BarCanvas : public QWidget {
public:
    BarCanvas(QList<double> values, QWidget *parent) : QWidget(parent), m_values(std::move(values))
    {
        setFixedHeight(int(finance_geometry::BarChartHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(120);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Read on every paint, so the axis and grid follow a theme change at the next repaint.
        // Colours the scheme leaves unset fall back to the plain text or outline colour.
        const AppTheme theme = themeOf(this);
        const QColor labels = theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.text;
        const QColor grid = theme.scheme.outlineVariant.isValid() ? theme.scheme.outlineVariant : theme.scheme.outline;
        QPainter painter(this);
        FinanceBarPainter(m_values, labels, grid).paint(painter, size());
    }

private:
    QList<double> m_values;
};

}  // namespace

FinanceBarChart::FinanceBarChart(const Json &days, QString currency, QWidget *parent)
    : QWidget(parent), m_series(finance_geometry::barSeries(days)), m_currency(std::move(currency))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_canvas = new BarCanvas(m_series.values, this);
    m_canvas->setAccessibleName(QStringLiteral("Daily sales chart"));
    column->addWidget(m_canvas);
    const AppTheme theme = themeOf(parent ? parent : this);
    const QString muted = QStringLiteral("color: %1;").arg(
        (theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.text).name());
    // Tests the list of values, whereas the block below tests the series' own flag. Rows that are
    // all 0 therefore show both the dates and the empty line.
    if (!m_series.values.isEmpty()) {
        column->addSpacing(10);
        auto *dates = new QWidget(this);
        auto *line = new FlowLayout(dates, 20);
        line->setLineSpacing(6);
        for (const QString &date : {m_series.firstDate, m_series.lastDate}) {
            auto *label = new QLabel(date, dates);
            label->setTextFormat(Qt::PlainText);
            label->setAccessibleName(date);
            label->setStyleSheet(muted);
            line->addWidget(label);
        }
        column->addWidget(dates);
    }
    // m_empty stays null when there is something to draw, so callers of emptyLabel() must allow
    // for that.
    if (m_series.empty) {
        column->addSpacing(8);
        m_empty = new QLabel(QString::fromLatin1(EmptyLine), this);
        m_empty->setWordWrap(true);
        m_empty->setAccessibleName(m_empty->text());
        m_empty->setStyleSheet(muted);
        column->addWidget(m_empty);
    }
}
