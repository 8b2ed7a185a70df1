/*
 * Shows the audit log as a list of cards that can be narrowed by text, staff member, action and
 * dates. The filter controls write their value into m_activity and call redraw(), which works out
 * the matching entries again and rebuilds the rows, so filtering sends no request. load() fetches
 * the entries, puts them into m_activity, refills the two combo boxes and then redraws. redraw()
 * stores each row as a title and a block of body lines, and the delegate measures and paints the
 * card from those two values.
 */
#include "gui/records/staff_activity_page.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "base/util/clock.h"
#include "base/net/http_address.h"
#include "base/session/request_scope.h"
#include "gui/kit/flow_layout.h"
#include "gui/records/date_pickers.h"
#include "gui/records/records_icons.h"

namespace {

// Holds the lines under the title as one string. redraw() joins them with a newline and sizeHint()
// counts those newlines, so the separator has to stay the same in both.
constexpr int BodyRole = Qt::UserRole + 1;

// One card per entry: a history sign, the title, and the actor, time and detail lines under it.
class ActivityCardDelegate : public QStyledItemDelegate {
public:
    // The parent must be the list view, because sizeHint() reads the viewport width from it. The
    // icon is coloured once, here, from the theme given.
    ActivityCardDelegate(AppTheme theme, QObject *parent)
        : QStyledItemDelegate(parent), m_theme(std::move(theme)), m_icon(recordsIcon(RecordsIcon::History, m_theme.scheme.primary))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The number of body lines is the number of newlines plus one: actor, time and detail hold
        // two newlines, which makes three lines.
        const int lines = index.data(BodyRole).toString().count(QLatin1Char('\n')) + 1;
        // As wide as the list shows, never wider: the cards wrap nothing sideways.
        const auto *view = qobject_cast<const QAbstractItemView *>(parent());
        // With a parent that is not an item view the cast gives null and the width comes from the
        // option instead.
        const int width = view ? view->viewport()->width() : option.rect.width();
        // The extra line is the title. With a line spacing of 16 and three body lines the row is
        // 16 * 4 + 26 = 90 high; paint() trims 6 for the gap between cards, and the body then gets
        // 84 - 16 - 14 = 54 for its 48. Change the offsets there and this 26 together, or the last
        // line is cut off.
        return QSize(width, option.fontMetrics.lineSpacing() * (lines + 1) + 26);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view uses the same painter for other rows, so the font, pen and render hint set here
        // have to be undone at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect card = option.rect.adjusted(4, 3, -4, -3);
        QPainterPath shape;
        shape.addRoundedRect(card, 12, 12);
        painter->fillPath(shape, m_theme.card.background);
        // The base class's painting is not called, so the border colour is the only sign of
        // keyboard focus on a card.
        painter->setPen(QPen((option.state & QStyle::State_HasFocus) ? m_theme.scheme.primary : m_theme.card.border));
        painter->drawPath(shape);
        m_icon.paint(painter, QRect(card.left() + 12, card.top() + 10, 24, 24));
        // The icon covers 12 to 36 from the card's left edge, so text starting at 48 keeps a gap
        // of 12.
        const int left = card.left() + 48;
        const int width = card.right() - 12 - left;
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(m_theme.text);
        // Measured with the plain font, as in sizeHint(), although the title is drawn in bold;
        // both must use the same line height for the card to fit its text.
        const int line = option.fontMetrics.lineSpacing();
        painter->drawText(QRect(left, card.top() + 8, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        painter->setFont(option.font);
        painter->setPen(withOpacity(m_theme.text, 0.72));
        // Without a word-wrap flag the text breaks only at its newlines, which keeps the line
        // count of sizeHint() true; a line too long for the card is clipped.
        painter->drawText(QRect(left, card.top() + 10 + line, width, card.height() - line - 14), Qt::AlignLeft | Qt::AlignTop,
                          index.data(BodyRole).toString());
        painter->restore();
    }

private:
    // Must stay declared before m_icon: members are initialised in this order, and the icon's
    // initialiser reads m_theme because the parameter has been moved from by then.
    AppTheme m_theme;
    QIcon m_icon;
};

}  // namespace

StaffActivityPage::StaffActivityPage(std::shared_ptr<Api> api, DescribeFunction describe, QWidget *parent)
    : QWidget(parent), m_api(std::move(api)), m_describe(std::move(describe))
{
    setObjectName(QStringLiteral("staff-activity-page"));
    const AppTheme theme = themeOf(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Staff activity"), this);
    QFont headline = title->font();
    headline.setPointSizeF(headline.pointSizeF() * 1.6);
    headline.setBold(true);
    title->setFont(headline);
    header->addWidget(title, 1);
    m_refresh = new QToolButton(this);
    m_refresh->setIcon(recordsIcon(RecordsIcon::Refresh, theme.text));
    m_refresh->setToolTip(QStringLiteral("Refresh activity"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh activity"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { load(); });
    header->addWidget(m_refresh);
    column->addLayout(header);
    column->addWidget(new QLabel(QStringLiteral("Recorded business actions, newest first. This log cannot be edited."), this));

    auto *searchLabel = new QLabel(QStringLiteral("Search staff, action or reason"), this);
    m_search = new QLineEdit(this);
    m_search->setAccessibleName(searchLabel->text());
    m_search->setPlaceholderText(searchLabel->text());
    m_search->addAction(recordsIcon(RecordsIcon::Search, theme.text), QLineEdit::LeadingPosition);
    searchLabel->setBuddy(m_search);
    // textEdited fires for the user's typing only, so setting the text from code does not change
    // the filter.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_activity.search = text;
        redraw();
    });
    column->addWidget(searchLabel);
    column->addWidget(m_search);

    // The filters wrap onto another line on a narrow window.
    auto *filterRow = new QWidget(this);
    auto *filters = new FlowLayout(filterRow);
    // Puts the caption and its control into one box and gives that box to the flow layout, so the
    // two stay together when the filters wrap.
    const auto labelled = [&](const QString &text, QWidget *control) {
        auto *box = new QWidget(filterRow);
        auto *inside = new QVBoxLayout(box);
        inside->setContentsMargins(0, 0, 0, 0);
        auto *caption = new QLabel(text, box);
        caption->setBuddy(control);
        control->setParent(box);
        control->setAccessibleName(text);
        inside->addWidget(caption);
        inside->addWidget(control);
        filters->addWidget(box);
    };
    m_staff = new QComboBox(this);
    m_staff->setFixedWidth(220);
    labelled(QStringLiteral("Staff member"), m_staff);
    // activated fires only when the user picks an item, so the refilling in fillChoices() never
    // writes back into the filter. Row 0 is "All staff" and becomes no filter; other rows give
    // their item data.
    connect(m_staff, &QComboBox::activated, this, [this](int index) {
        m_activity.staffMember = index <= 0 ? std::nullopt : std::optional(m_staff->itemData(index).toString());
        redraw();
    });
    m_action = new QComboBox(this);
    m_action->setFixedWidth(260);
    labelled(QStringLiteral("Action"), m_action);
    // The item data is the action as the log records it, while the visible text is its readable
    // title, so the filter must take the data.
    connect(m_action, &QComboBox::activated, this, [this](int index) {
        m_activity.action = index <= 0 ? std::nullopt : std::optional(m_action->itemData(index).toString());
        redraw();
    });
    m_dates = new QPushButton(filterRow);
    m_dates->setIcon(recordsIcon(RecordsIcon::Calendar, theme.text));
    m_dates->setProperty(ThemeRole::ButtonVariant, "outlined");
    m_dates->setAutoDefault(false);
    connect(m_dates, &QPushButton::clicked, this, [this] { chooseDates(); });
    filters->addWidget(m_dates);
    m_clearDates = new QPushButton(QStringLiteral("Clear dates"), filterRow);
    m_clearDates->setAccessibleName(m_clearDates->text());
    m_clearDates->setProperty(ThemeRole::ButtonVariant, "text");
    m_clearDates->setAutoDefault(false);
    connect(m_clearDates, &QPushButton::clicked, this, [this] {
        m_activity.dates.reset();
        redraw();
    });
    filters->addWidget(m_clearDates);
    column->addWidget(filterRow);

    m_count = new QLabel(this);
    column->addWidget(m_count);
    m_progress = new QProgressBar(this);
    // A range of 0 to 0 makes the bar a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    m_progress->setAccessibleName(QStringLiteral("Loading activity"));
    column->addWidget(m_progress);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
    m_error->setAccessibleName(QStringLiteral("Error"));
    column->addWidget(m_error);
    m_empty = new QLabel(QStringLiteral("No activity matches these filters."), this);
    m_empty->setAlignment(Qt::AlignCenter);
    // Has the same stretch as the list below; redraw() shows one of the two at a time, so they
    // take turns in the same space.
    column->addWidget(m_empty, 1);
    m_model = new QStandardItemModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("activity-list"));
    m_list->setAccessibleName(QStringLiteral("Staff activity"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ActivityCardDelegate(theme, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the rows out again when the list is resized, so that the cards take the new viewport
    // width.
    m_list->setResizeMode(QListView::Adjust);
    column->addWidget(m_list, 1);
    // Needs the widgets above to exist. m_loading is still true, so the page starts with the busy
    // bar and not with the "No activity matches" text.
    redraw();
}

void StaffActivityPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; the flag keeps the automatic load to
    // the first one.
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        load();
    }
}

QCoro::Task<> StaffActivityPage::load()
{
    if (!m_api)
        co_return;
    // Made before the wait and asked after it. When it answers false the coroutine ends without
    // touching a member, on success and on failure alike.
    const RequestScope scope(m_api, nullptr, this);
    // The local copy keeps the Api alive during the request even if the page and its member are
    // gone.
    const std::shared_ptr<Api> api = m_api;
    m_loading = true;
    m_errorText.clear();
    // Shows the busy bar and removes the old error before the wait; the entries already loaded
    // stay in the list.
    redraw();
    Json entries;
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> reading = api->list(http::apiPath({QStringLiteral("audit")}));
        entries = co_await std::move(reading);
    } catch (...) {
        // Kept for later so that the scope check comes before the failure is turned into text with
        // a member of the page.
        failure = std::current_exception();
    }
    if (!scope.stillSame())
        co_return;
    if (failure)
        m_errorText = m_describe(failure);
    else
        m_activity.setEntries(std::move(entries));
    m_loading = false;
    fillChoices();
    redraw();
}

QCoro::Task<> StaffActivityPage::chooseDates()
{
    // The page can be destroyed while the picker is open, so it is checked before its members are
    // used again.
    const QPointer<StaffActivityPage> self(this);
    // The local date, not the UTC one, is the last day that can be picked.
    const QDate today = Clock::instance().now().toLocalTime().date();
    QCoro::Task<std::optional<DateRange>> picking = pickDateRange(this, QDate(2000, 1, 1), today, m_activity.dates);
    const std::optional<DateRange> picked = co_await std::move(picking);
    // Leaving the picker without a range keeps the dates that were set before.
    if (!self || !picked)
        co_return;
    m_activity.dates = *picked;
    redraw();
}

void StaffActivityPage::fillChoices()
{
    // clear() drops the selection, so it is set again from the filter. The lookup goes by item
    // data, because new entries can move a value to another row.
    const auto refill = [](QComboBox *box, const QString &all, const QStringList &values, auto text,
                           const std::optional<QString> &chosen) {
        box->clear();
        box->addItem(all, QString());
        for (const QString &value : values)
            box->addItem(text(value), value);
        box->setCurrentIndex(chosen ? qMax(0, box->findData(*chosen)) : 0);
    };
    refill(m_staff, QStringLiteral("All staff"), m_activity.actors(), [](const QString &value) { return value; },
           m_activity.staffMember);
    refill(m_action, QStringLiteral("All actions"), m_activity.actions(), [](const QString &value) { return StaffActivity::title(value); },
           m_activity.action);
}

// Brings the widgets in line with m_activity, m_loading and m_errorText, so callers change those
// first. The rows are made anew each time, which also drops the list's current item.
void StaffActivityPage::redraw()
{
    m_refresh->setEnabled(!m_loading);
    m_progress->setVisible(m_loading);
    m_error->setText(m_errorText);
    m_error->setAccessibleDescription(m_errorText);
    m_error->setVisible(!m_errorText.isEmpty());
    m_dates->setText(m_activity.dates ? StaffActivity::rangeText(*m_activity.dates) : QStringLiteral("Choose dates"));
    m_dates->setAccessibleName(m_dates->text());
    m_clearDates->setVisible(m_activity.dates.has_value());

    // Worked out once, so the count, the rows and the choice between list and empty text agree.
    const QList<Json> shown = m_activity.matching();
    m_count->setText(QString::number(shown.size()) + QStringLiteral(" matching activities"));
    m_model->clear();
    for (const Json &entry : shown) {
        // The actor comes first; a missing time or an empty detail adds no blank line. An entry
        // with a detail but no time gives two body lines.
        QStringList body{StaffActivity::actor(entry)};
        if (const std::optional<QString> time = StaffActivity::timeText(entry))
            body.append(*time);
        const QString detail = StaffActivity::detail(entry);
        if (!detail.isEmpty())
            body.append(detail);
        auto *item = new QStandardItem(StaffActivity::title(json::textAt(entry, "action")));
        item->setData(body.join(QLatin1Char('\n')), BodyRole);
        // The same lines separated by commas, for assistive technology, which cannot read what the
        // delegate paints.
        item->setData(body.join(QStringLiteral(", ")), Qt::AccessibleDescriptionRole);
        m_model->appendRow(item);
    }
    // While loading, even an empty list stays visible, so "No activity matches" is not claimed
    // before the answer is in.
    const bool showList = m_loading || !shown.isEmpty();
    m_list->setVisible(showList);
    m_empty->setVisible(!showList);
}
