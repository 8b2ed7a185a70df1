/*
 * Builds and paints a scrollable column of page buttons, some of them inside collapsible groups.
 * rebuild arranges the page list into top entries, groups and trailing entries and makes fresh
 * widgets for them, while m_groupStates outlives the rebuild and supplies each group's open state.
 * setCurrent keeps the widgets, moves the highlight and then scrolls once the pending layout is
 * done. A click goes through select to the callback and the signal; select itself leaves m_current
 * alone, so the highlight waits for setCurrent or setPages. m_entries and m_groups index the
 * present widgets by page key and group title.
 */
#include "gui/shell/finance_navigation.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "print/fonts/icon_font.h"
#include "base/session/page_icons.h"

namespace {

constexpr int TopTitlePixels = 15;
constexpr int NestedTitlePixels = 13;
constexpr int TopSymbolPixels = 25;
constexpr int NestedSymbolPixels = 21;
constexpr int NestedIndent = 18;
constexpr int ChevronSpace = 26;

// QColor's constructor from a QRgb ignores the alpha byte; fromRgba keeps it.
QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

QFont sized(QFont font, int pixels, QFont::Weight weight)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Shared drawing of entries and group headers: a rounded row with a symbol box and a title.
// A title too long for one line wraps onto a second rather than losing its end.
class NavigationRow : public QAbstractButton {
public:
    NavigationRow(
        Symbol symbol, const QString &title, bool nested, int trailingSpace, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_nested(nested)
        , m_trailingSpace(trailingSpace)
    {
        setText(title);
        setAccessibleName(title);
        // A mouse click does not give a row the focus, so the ring drawn in paintRow marks
        // keyboard movement.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        // Has Qt repaint the row when the pointer enters or leaves, which the underMouse test in
        // paintRow depends on.
        setAttribute(Qt::WA_Hover);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override { return QSize(200, heightForWidth(200)); }
    QSize minimumSizeHint() const override { return QSize(80, oneLineHeight()); }
    bool hasHeightForWidth() const override { return true; }
    // Measured in bold, the heaviest weight the rows paint with, so the height does not change
    // when an entry becomes current. The 100 is a dummy height, since just the width is used.
    // Example: a top entry 200 wide has its row from 2 to 198, its symbol box from 10 to 43 and
    // its text from 53, which leaves 145 pixels; a group header has 119, as the chevron takes 26.
    int heightForWidth(int width) const override
    {
        const int available = int(textRect(QRectF(0, 0, width, 100)).width());
        const QFontMetrics metrics(fitted(titleFont(QFont::Bold), available));
        const bool wraps = metrics.horizontalAdvance(text()) > available;
        return oneLineHeight() + (wraps ? metrics.lineSpacing() : 0);
    }

protected:
    int symbolPixels() const { return m_nested ? NestedSymbolPixels : TopSymbolPixels; }
    int oneLineHeight() const { return m_nested ? 40 : 46; }
    QFont titleFont(QFont::Weight weight) const
    {
        return sized(font(), m_nested ? NestedTitlePixels : TopTitlePixels, weight);
    }
    // The font made smaller (down to 11 pixels) while one word of the title is wider than the
    // room: wrapping cannot break a word ("Administration" ran under the group's chevron).
    QFont fitted(QFont font, qreal room) const
    {
        const QStringList words = text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const auto widest = [&words](const QFontMetrics &metrics) {
            int widest = 0;
            for (const QString &word : words)
                widest = qMax(widest, metrics.horizontalAdvance(word));
            return widest;
        };
        // Works on pixel sizes, which titleFont sets; a font sized in points reports -1 and would
        // leave the loop at once. A top title can shrink from 15 to 11, a nested one from 13 to
        // 11.
        while (font.pixelSize() > 11 && widest(QFontMetrics(font)) > room)
            font.setPixelSize(font.pixelSize() - 1);
        return font;
    }
    QRectF rowRect(const QRectF &area) const
    {
        const int indent = m_nested ? NestedIndent : 0;
        return area.adjusted(2 + indent, 2, -2, -2);
    }
    QRectF symbolBox(const QRectF &row) const
    {
        const qreal side = symbolPixels() + 8;
        return QRectF(row.left() + 8, row.center().y() - side / 2, side, side);
    }
    // Shared by heightForWidth and paintRow, so the width that decides on wrapping is the width
    // the title is painted in. Change the geometry here or in the two helpers above, not in one
    // caller.
    QRectF textRect(const QRectF &area) const
    {
        const QRectF row = rowRect(area);
        const qreal left = symbolBox(row).right() + 10;
        return QRectF(left, row.top(), row.right() - left - m_trailingSpace, row.height());
    }

    void paintRow(const QColor &background, const QColor &symbolBoxColor, const QColor &symbolColor,
                  const QColor &titleColor, const QFont &font)
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF row = rowRect(rect());
        QColor fill = background;
        // Hover and press tint rows without a fill of their own, so the current entry keeps its
        // colour; a press is stronger (30) than a hover (16).
        if (fill.alpha() == 0 && (underMouse() || isDown()))
            fill = QColor(255, 255, 255, isDown() ? 30 : 16);
        if (fill.alpha() > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(row, 12, 12);
        }
        if (hasFocus()) {
            painter.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
            painter.setBrush(Qt::NoBrush);
            // Inset by half the 1.5 pixel pen, so the whole stroke stays inside the row.
            painter.drawRoundedRect(row.adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        }

        const QRectF box = symbolBox(row);
        painter.setPen(Qt::NoPen);
        painter.setBrush(symbolBoxColor);
        painter.drawRoundedRect(box, 8, 8);
        // The inset of 4 on each side takes back the 8 added in symbolBox: a 33 pixel box holds a
        // 25 pixel symbol, a nested 29 pixel box a 21 pixel one.
        IconFont::paint(painter, box.adjusted(4, 4, -4, -4), m_symbol, symbolColor);

        const QRectF area = textRect(rect());
        const QFont shown = fitted(font, area.width());
        painter.setFont(shown);
        painter.setPen(titleColor);
        const QFontMetrics metrics(shown);
        // Tested with the weight really drawn. A lighter title may fit on one line where the bold
        // measurement reserved two; it is then centred in the taller row.
        if (metrics.horizontalAdvance(text()) <= area.width()) {
            painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, text());
        } else {
            painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text());
        }
    }

    Symbol m_symbol;
    bool m_nested;
    int m_trailingSpace;
};

// One page of the navigation; the current page is drawn highlighted.
class EntryButton : public NavigationRow {
public:
    EntryButton(const QString &key, const QString &title, bool nested, QWidget *parent)
        : NavigationRow(financePageIcon(key), title, nested, 0, parent)
    {
        // Set here because setCurrent(false) on a new button returns early, which would leave the
        // property undefined until the entry is first marked.
        setProperty("current", false);
    }

    void setCurrent(bool current)
    {
        // FinanceNavigation::setCurrent calls this on each entry, so unchanged ones skip the
        // repaint.
        if (m_current == current)
            return;
        m_current = current;
        // Readable from outside (tests, accessibility tools) without knowing this class.
        setProperty("current", current);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_current) {
            paintRow(rgba(FinanceNavigation::SelectedBackground), QColor(255, 255, 255, 56),
                     Qt::white, Qt::white, titleFont(QFont::Bold));
        } else {
            paintRow(Qt::transparent, QColor(255, 255, 255, 18),
                     rgba(FinanceNavigation::IdleSymbol), rgba(FinanceNavigation::IdleTitle),
                     titleFont(QFont::Medium));
        }
    }

private:
    bool m_current = false;
};

// The header of a collapsible group; checked while the group is open.
class GroupHeader : public NavigationRow {
public:
    GroupHeader(const NavigationGroup &group, QWidget *parent)
        : NavigationRow(group.symbol, group.title, false, ChevronSpace, parent)
    {
        // A click now flips the checked state by itself, and the toggled signal that follows shows
        // or hides the group's body (see addGroup).
        setCheckable(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor title = isChecked() ? QColor(Qt::white) : rgba(FinanceNavigation::IdleTitle);
        paintRow(Qt::transparent, QColor(255, 255, 255, 18), rgba(FinanceNavigation::IdleSymbol),
                 title, titleFont(QFont::DemiBold));
        // A widget takes one active painter at a time; the one in paintRow has ended by now, so
        // this must stay after that call.
        QPainter painter(this);
        const QRectF row = rowRect(rect());
        // Starts 24 pixels before the row's right edge and is 20 wide, which leaves 4 pixels free
        // and keeps it inside the ChevronSpace withheld from the title.
        const QRectF chevron(row.right() - ChevronSpace + 2, row.center().y() - 10, 20, 20);
        IconFont::paint(painter, chevron, isChecked() ? Symbol::ExpandLess : Symbol::ExpandMore,
                        rgba(FinanceNavigation::IdleTitle));
    }
};

}  // namespace

// An empty title function is replaced by label, so addEntry can call m_title unchecked. An empty
// select action is allowed and tested for in select.
FinanceNavigation::FinanceNavigation(const QStringList &pages, const QString &current,
                                     TitleFunction title, SelectAction select, QWidget *parent)
    : QWidget(parent),
      m_pages(pages),
      m_current(current),
      m_title(title ? std::move(title) : TitleFunction(label)),
      m_select(std::move(select))
{
    setAccessibleName(tr("Navigation"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 60); border-radius: 2px;"
        " min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    outer->addWidget(m_scroll);
    // Needs m_scroll, m_pages, m_current and m_title in place.
    rebuild();
}

void FinanceNavigation::setPages(const QStringList &pages, const QString &current)
{
    // With an unchanged list the widgets stay, and with them the keyboard focus and the scroll
    // position to start from.
    if (pages == m_pages) {
        setCurrent(current);
        return;
    }
    m_pages = pages;
    // Set before rebuild, which reads it to mark the entry and to decide which groups start open.
    m_current = current;
    rebuild();
}

// A key without an entry leaves no entry marked. A collapsed group is not opened here, even when
// it holds the new current page.
void FinanceNavigation::setCurrent(const QString &current)
{
    m_current = current;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // The cast holds because addEntry alone fills m_entries, with EntryButton objects; the
        // QPointer reads null once its button is deleted.
        if (auto *entry = static_cast<EntryButton *>(it.value().data()))
            entry->setCurrent(it.key() == current);
    }
    revealCurrentSoon();
}

void FinanceNavigation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A reveal that ran while the panel was hidden did nothing, as its entry was not visible, so
    // showing the panel asks again.
    revealCurrentSoon();
}

void FinanceNavigation::revealCurrentSoon()
{
    // The entries' places are known only after the layout pass that the change or the show has
    // asked for; a page opened from elsewhere (the till's containers, a restored page) may sit
    // below the panel's edge with its second line cut off.
    QMetaObject::invokeMethod(this, [this] {
        // Looked up when the call runs, not when it is queued, so several requests in a row all
        // lead to the latest current page. An unknown key gives null.
        QAbstractButton *entry = m_entries.value(m_current);
        // Also false for an entry in a collapsed group, for which there is no place to scroll to.
        if (entry && entry->isVisible())
            m_scroll->ensureWidgetVisible(entry, 0, 6);
    }, Qt::QueuedConnection);
}

bool FinanceNavigation::isGroupExpanded(const QString &groupTitle) const
{
    const auto it = m_groups.constFind(groupTitle);
    return it != m_groups.constEnd() && it->header->isChecked();
}

QAbstractButton *FinanceNavigation::entryButton(const QString &pageKey) const
{
    return m_entries.value(pageKey);
}

// Null for an unknown title, because the default GroupView has a null header.
QAbstractButton *FinanceNavigation::groupButton(const QString &groupTitle) const
{
    return m_groups.value(groupTitle).header;
}

void FinanceNavigation::rebuild()
{
    // Both maps are emptied before setWidget deletes the old widgets; m_groups holds plain
    // pointers that would otherwise dangle.
    m_entries.clear();
    m_groups.clear();
    m_layout = NavigationLayout::arrange(m_pages);

    // Made without a parent: setWidget below takes ownership.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(2, 4, 6, 8);
    column->setSpacing(2);
    for (const QString &key : m_layout.top)
        addEntry(column, key, false);
    for (const NavigationGroup &group : m_layout.groups)
        addGroup(column, group);
    for (const QString &key : m_layout.trailing)
        addEntry(column, key, false);
    // Takes up the spare height, so a short list stays packed at the top.
    column->addStretch(1);
    m_scroll->setWidget(content);  // deletes the previous entries
    // setWidget turns background filling on; the entries sit on the navy panel.
    content->setAutoFillBackground(false);
    revealCurrentSoon();
}

QAbstractButton *FinanceNavigation::addEntry(QVBoxLayout *layout, const QString &key, bool nested)
{
    // The parent is the widget that owns the layout: for a group member that is the group's body,
    // so hiding the body hides the entry.
    auto *entry = new EntryButton(key, m_title(key), nested, layout->parentWidget());
    entry->setCurrent(key == m_current);
    // The key is captured by value, as the connection outlives the list the reference points into.
    connect(entry, &QAbstractButton::clicked, this, [this, key] { select(key); });
    layout->addWidget(entry);
    m_entries.insert(key, entry);
    return entry;
}

void FinanceNavigation::addGroup(QVBoxLayout *layout, const NavigationGroup &group)
{
    auto *header = new GroupHeader(group, layout->parentWidget());
    layout->addWidget(header);
    auto *body = new QWidget(layout->parentWidget());
    auto *members = new QVBoxLayout(body);
    members->setContentsMargins(0, 0, 0, 4);
    members->setSpacing(2);
    for (const QString &key : group.members)
        addEntry(members, key, true);
    layout->addWidget(body);

    const bool expanded = m_groupStates.isExpanded(group, m_current);
    // Set before toggled is connected, so the starting state is not written to m_groupStates as if
    // the user had chosen it.
    header->setChecked(expanded);
    body->setVisible(expanded);
    // Copied for the lambda, because group refers into m_layout, which the next rebuild replaces.
    const QString title = group.title;
    connect(header, &QAbstractButton::toggled, this, [this, title, body](bool open) {
        m_groupStates.setExpanded(title, open);
        body->setVisible(open);
    });
    m_groups.insert(group.title, GroupView{header, body});
}

void FinanceNavigation::select(const QString &key)
{
    if (m_select)
        m_select(key);
    Q_EMIT pageSelected(key);
}
