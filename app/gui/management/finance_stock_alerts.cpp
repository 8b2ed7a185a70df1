/*
 * Turns low-stock alerts into either a table or a list of tappable lines, chosen by width through
 * FinanceWidthSwitch. The constructor keeps the alerts and hands the switch two builder functions;
 * each builder derives its rows again from the kept alerts with DashboardFigures::stockAlerts, so
 * both views show the same rows in the same order. Pictures come from the photos object, looked up
 * by product. Taps in either view end in the openPage callback, which must be callable, since it
 * is invoked without a check.
 */
#include "gui/management/finance_stock_alerts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHeaderView>

#include <algorithm>

#include "base/management/dashboard_figures.h"
#include "base/management/finance_geometry.h"
#include "base/management/finance_icons.h"
#include "gui/catalogue/catalogue_thumbnail.h"
#include "gui/kit/apply_theme.h"
#include "gui/management/finance_empty.h"
#include "gui/management/finance_table.h"
#include "gui/management/finance_width_switch.h"
#include "print/fonts/icon_font.h"

namespace {

// A whole line that is one tap target (the narrow list's rows).
class TapLine : public QAbstractButton {
public:
    explicit TapLine(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    // The line is as large as the layout of picture and labels that list() puts into it.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // At rest nothing is painted, so the panel's surface shows through. Hover and keyboard
        // focus tint the line by 5 percent of the text colour, a press by 10 percent.
        if (!isDown() && !underMouse() && !hasFocus())
            return;
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(themeOf(this).text, isDown() ? 0.10 : 0.05));
    }
};

// Plain text format keeps names that contain markup characters from being read as rich text, and
// the accessible name repeats the text shown.
QLabel *plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(text);
    return label;
}

}  // namespace

FinanceStockAlerts::FinanceStockAlerts(const Json &alerts, const Json &photos,
                                       std::function<void(const QString &)> openPage, QWidget *parent)
    : QWidget(parent), m_alerts(alerts), m_openPage(std::move(openPage))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Returning here leaves m_views null, and it means that the builders below only run when there
    // is at least one row.
    if (DashboardFigures::stockAlerts(alerts).isEmpty()) {
        column->addWidget(new FinanceEmpty(QString::fromLatin1(EmptyLine), this));
        return;
    }
    // The photos are captured by value because the builders can run after the constructor has
    // returned, when the caller's object may be gone. The alerts need no capture, as they are kept
    // in m_alerts.
    m_views = new FinanceWidthSwitch([this, photos] { return table(photos); }, [this, photos] { return list(photos); },
                                     finance_geometry::TableFrom, this);
    column->addWidget(m_views);
}

Json FinanceStockAlerts::photo(const Json &photos, const QString &product)
{
    // A value that is not an object, such as null, is replaced by an empty object, so the
    // thumbnail is handed an object in either case.
    const Json &found = json::at(photos, json::toStd(product).c_str());
    return found.is_object() ? found : Json::object();
}

QWidget *FinanceStockAlerts::picture(const Json &photos, const QString &product, QWidget *parent) const
{
    auto *thumbnail = new CatalogueThumbnail(photo(photos, product), PictureSize, parent);
    thumbnail->setFixedSize(PictureSize, PictureSize);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(0, 0, PictureSize, PictureSize), 8, 8);
    // The mask cuts the square thumbnail to corners of 8 px. It is computed for PictureSize, which
    // is why the size is fixed above. A region consists of whole pixels, so the curve has no
    // smoothing.
    thumbnail->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    return thumbnail;
}

// Columns 0 and 3 hold widgets, while 1 and 2 hold text items. Only the latter can be aligned with
// setNumeric or coloured through item().
QWidget *FinanceStockAlerts::table(const Json &photos)
{
    const QList<DashboardFigures::StockAlert> rows = DashboardFigures::stockAlerts(m_alerts);
    const AppTheme theme = themeOf(this);
    auto *view = new FinanceTable({QStringLiteral("Product"), QStringLiteral("Stock"), QStringLiteral("Alert level"),
                                   QStringLiteral("Action")},
                                  int(rows.size()), 40, this);
    for (int i = 0; i < rows.size(); ++i) {
        const DashboardFigures::StockAlert &row = rows.at(i);
        auto *product = new QWidget(view);
        auto *line = new QHBoxLayout(product);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(10);
        line->addWidget(picture(photos, row.product, product), 0, Qt::AlignVCenter);
        auto *texts = new QWidget(product);
        // A fixed text width gives the wrapped name a known width, so the row height worked out
        // below matches what is shown.
        texts->setFixedWidth(170);
        auto *stack = new QVBoxLayout(texts);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        QLabel *name = plain(row.name, texts);
        name->setWordWrap(true);
        // The name is limited to two lines: with a line spacing of 16 px the label grows to 34 px
        // at most, and what exceeds that is cut off.
        name->setMaximumHeight(2 * name->fontMetrics().lineSpacing() + 2);
        QFont bold = name->font();
        bold.setWeight(QFont::DemiBold);
        name->setFont(bold);
        QLabel *branch = plain(row.branch, texts);
        QFont small = branch->font();
        small.setPixelSize(11);
        branch->setFont(small);
        // Equal stretches above and below keep the name and branch together in the middle of the
        // row.
        stack->addStretch(1);
        stack->addWidget(name);
        stack->addWidget(branch);
        stack->addStretch(1);
        line->addWidget(texts);
        view->setCellWidget(i, 0, product);
        view->setText(i, 1, row.quantity);
        QFont stockFont = view->font();
        stockFont.setWeight(QFont::Bold);
        // item() is null until setText has created the cell, so the font and colour must follow
        // it.
        view->item(i, 1)->setFont(stockFont);
        view->item(i, 1)->setForeground(theme.scheme.error);
        view->setText(i, 2, row.level);
        auto *restock = new QPushButton(IconFont::icon(financeIconCodePoint(FinanceIcon::AddToCart), QColor(0xB5, 0x6E, 0x08)),
                                        QStringLiteral("Restock"), view);
        restock->setProperty(ThemeRole::ButtonVariant, "outlined");
        restock->setIconSize(QSize(17, 17));
        restock->setMinimumSize(90, 36);
        restock->setStyleSheet(QStringLiteral("color: #B56E08;"));
        restock->setAccessibleName(QStringLiteral("Restock"));
        // The buttons share one accessible name, so the product name in the description tells them
        // apart.
        restock->setAccessibleDescription(row.name);
        // With this widget as the context object, the connection ends when the widget is
        // destroyed, and the captured pointer is not used after that.
        connect(restock, &QPushButton::clicked, this, [this] { m_openPage(QStringLiteral("Restocking")); });
        auto *action = new QWidget(view);
        auto *actionLine = new QHBoxLayout(action);
        actionLine->setContentsMargins(8, 0, 8, 0);
        actionLine->addWidget(restock, 0, Qt::AlignVCenter);
        view->setCellWidget(i, 3, action);
        // The 44 px picture and two margins of 8 px need 60 px, which is raised to 66. Taller
        // texts enlarge the row up to 88, so a cell wanting 100 px gets 88.
        view->setRowHeight(i, std::clamp(product->sizeHint().height(), 66, 88));
    }
    // Alignment is set on existing cells, so this has to come after the loop that fills them.
    view->setNumeric(1);
    view->setNumeric(2);
    // The table's constructor lets the last column stretch; turned off here, the action column
    // keeps the width of its content.
    view->horizontalHeader()->setStretchLastSection(false);
    view->resizeColumnsToContents();
    // This sums the row heights and fixes the result, so it has to follow the last setRowHeight.
    view->fitHeight();
    return view;
}

// The narrow view makes the whole line the button, where the table has a separate button in each
// row; its taps open a different page.
QWidget *FinanceStockAlerts::list(const Json &photos)
{
    const AppTheme theme = themeOf(this);
    auto *list = new QWidget(this);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const DashboardFigures::StockAlert &row : DashboardFigures::stockAlerts(m_alerts)) {
        auto *line = new TapLine(list);
        line->setAccessibleName(row.name);
        // A subtitle "Bakery" and a quantity "3" are announced as "Bakery. Stock 3".
        line->setAccessibleDescription(row.subtitle + QStringLiteral(". Stock ") + row.quantity);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(12);
        layout->addWidget(picture(photos, row.product, line), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plain(row.name, line));
        QLabel *subtitle = plain(row.subtitle, line);
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        QLabel *quantity = plain(row.quantity, line);
        QFont big = quantity->font();
        big.setPixelSize(19);
        big.setWeight(QFont::ExtraBold);
        quantity->setFont(big);
        quantity->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
        layout->addWidget(quantity, 0, Qt::AlignVCenter);
        // Mouse presses on a label pass through to the line, so the text belongs to the tap
        // target. The search covers nested children too and only finds labels that already exist,
        // hence its place after the last one is added.
        for (QLabel *label : line->findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(line, &QAbstractButton::clicked, this, [this] { m_openPage(QStringLiteral("stock")); });
        column->addWidget(line);
    }
    return list;
}
