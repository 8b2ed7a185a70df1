/*
 * Builds the business overview once and afterwards updates its widgets from a DashboardModel. User
 * input goes to the model as a preset, a date range, a branch or a plain load, and the model's
 * changed signal leads back to redraw, which reads the whole state again, so no click handler
 * edits a label or a figure itself. Only the figures body is thrown away and built anew, when the
 * model reports another generation. Shortcuts leave through the context's openPage, and the
 * workspace card follows the width of the top-level window, which the page watches with an event
 * filter.
 */
#include "gui/management/dashboard_page.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/management/finance_geometry.h"
#include "base/management/finance_icons.h"
#include "base/util/assets.h"
#include "base/util/clock.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/flow_layout.h"
#include "gui/management/finance_dashboard_body.h"
#include "gui/records/date_pickers.h"
#include "print/fonts/icon_font.h"

namespace {

// The first string is the key handed to the model's preset() and compared with its period() in
// redraw; the second is the button text. A key changed here alone would no longer light its
// button. The order of the list is the order of the buttons, since m_presets is a hash and keeps
// none.
const QList<std::pair<QString, QString>> Presets = {
    {QStringLiteral("today"), QStringLiteral("Today")},
    {QStringLiteral("week"), QStringLiteral("Last 7 days")},
    {QStringLiteral("month"), QStringLiteral("This month")},
};

QIcon financeIcon(FinanceIcon icon, const QColor &colour)
{
    return IconFont::icon(financeIconCodePoint(icon), colour);
}

// The picture of the workspace card: the sign-in's picture, cropped to fill its box.
class CroppedPicture : public QWidget {
public:
    CroppedPicture(const QString &path, QSize size, QWidget *parent) : QWidget(parent), m_image(path)
    {
        setFixedSize(size);
    }

protected:
    // Scales the picture until it covers the whole box, then centres it so that the overhang is
    // cut off evenly. A 1600 x 900 picture in the 135 x 90 box becomes 160 x 90 and is drawn at x
    // = (135 - 160) / 2 = -12, which loses 12 pixels on the left and 13 on the right.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        painter.setClipPath(clip);
        // A picture that could not be loaded leaves a null image; the box then keeps its size and
        // rounded corners and is filled with a plain theme colour.
        if (m_image.isNull()) {
            painter.fillRect(rect(), themeOf(this).scheme.primaryContainer);
            return;
        }
        const QImage scaled = m_image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    }

private:
    QImage m_image;
};

}  // namespace

// The order matters at the end: redraw touches the widgets made here and in header() and
// filters(), so it may run only once they all exist. It is connected and called before load(), so
// the page has a consistent first state and a change reported during the load is not missed.
DashboardPage::DashboardPage(const PageContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("DashboardPage"));
    setAccessibleName(QStringLiteral("Business overview"));
    m_model = new DashboardModel({context.api, context.session, context.refreshCounter, context.describe}, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal scroll bar and a resizable content widget, the content takes the width of
    // the viewport, which is what makes the flow layouts of the header and the filters wrap.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(0);
    m_column->addWidget(header());
    m_column->addSpacing(18);
    m_column->addWidget(filters());

    m_column->addSpacing(8);
    m_source = new QLabel(content);
    m_source->setWordWrap(true);
    m_column->addWidget(m_source);
    m_column->addSpacing(8);

    m_progress = new QProgressBar(content);
    // An empty range from 0 to 0 turns the bar into Qt's busy indicator; no progress value is ever
    // set, redraw only shows or hides it.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Loading the business overview"));
    m_progress->setContentsMargins(0, 20, 0, 20);
    m_column->addWidget(m_progress);

    m_error = new QLabel(content);
    m_error->setWordWrap(true);
    // The message is shown literally, so angle brackets or markup in it are not interpreted as
    // rich text, and it can be selected with the mouse for copying.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setContentsMargins(0, 20, 0, 20);
    m_column->addWidget(m_error);

    // Holds the period line and, below it, the FinanceDashboardBody that redraw appends to this
    // layout. Hiding this one widget hides all the figures together.
    m_figures = new QWidget(content);
    auto *figures = new QVBoxLayout(m_figures);
    figures->setContentsMargins(0, 14, 0, 0);
    figures->setSpacing(0);
    m_period = new QLabel(m_figures);
    m_period->setTextFormat(Qt::PlainText);
    QFont small = m_period->font();
    small.setPixelSize(12);
    m_period->setFont(small);
    figures->addWidget(m_period);
    figures->addSpacing(16);
    m_column->addWidget(m_figures);
    m_column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    connect(m_model, &DashboardModel::changed, this, &DashboardPage::redraw);
    redraw();
    m_model->load();
}

QWidget *DashboardPage::header()
{
    const AppTheme theme = themeOf(this);
    auto *line = new QWidget(this);
    auto *flow = new FlowLayout(line, 20);
    flow->setLineSpacing(12);
    flow->setSpread(true);
    flow->setCentredVertically(true);

    auto *titles = new QWidget(line);
    auto *stack = new QVBoxLayout(titles);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto *overview = new QLabel(QStringLiteral("Business overview"), titles);
    overview->setAccessibleName(overview->text());
    QFont large = overview->font();
    large.setPixelSize(22);
    large.setWeight(QFont::Bold);
    overview->setFont(large);
    stack->addWidget(overview);
    stack->addSpacing(5);
    m_businessName = new QLabel(titles);
    m_businessName->setTextFormat(Qt::PlainText);
    QFont name = m_businessName->font();
    name.setPixelSize(30);
    name.setWeight(QFont::ExtraBold);
    name.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    m_businessName->setFont(name);
    stack->addWidget(m_businessName);
    m_industry = new QLabel(titles);
    m_industry->setTextFormat(Qt::PlainText);
    QFont industry = m_industry->font();
    industry.setPixelSize(12);
    m_industry->setFont(industry);
    m_industry->setStyleSheet(QStringLiteral("color: %1; margin-top: 4px;").arg(theme.scheme.primary.name()));
    stack->addWidget(m_industry);
    flow->addWidget(titles);

    m_workspaceCard = makeWorkspaceCard();
    m_workspaceCard->setParent(line);
    // An explicit hide keeps the card from appearing along with its parent; from here on
    // placeWorkspaceCard alone decides whether it shows.
    m_workspaceCard->hide();
    flow->addWidget(m_workspaceCard);

    // The two shortcuts stay one row: the header line wraps the row as a whole, so it is given
    // the width of both buttons instead of being cut at the page's edge.
    auto *buttons = new QWidget(line);
    auto *buttonFlow = new QHBoxLayout(buttons);
    buttonFlow->setContentsMargins(0, 0, 0, 0);
    buttonFlow->setSpacing(10);
    m_newSale = new QPushButton(financeIcon(FinanceIcon::AddToCart, Qt::white), QStringLiteral("New sale"), buttons);
    m_newSale->setAccessibleName(QStringLiteral("New sale"));
    m_newSale->setStyleSheet(QStringLiteral("QPushButton { background-color: #009DA5; color: white; border: none;"
                                            " border-radius: 12px; padding: 8px 16px; }"
                                            " QPushButton:hover { background-color: #00878E; }"));
    // The handler reads m_context at the moment of the click, so a context replaced by
    // contextChanged takes effect without connecting again. Without an openPage the click does
    // nothing.
    connect(m_newSale, &QPushButton::clicked, this, [this] {
        if (m_context.openPage)
            m_context.openPage(QStringLiteral("Checkout"));
    });
    buttonFlow->addWidget(m_newSale);
    m_viewReports = new QPushButton(financeIcon(FinanceIcon::BarChart, theme.scheme.primary), QStringLiteral("View reports"),
                                    buttons);
    m_viewReports->setProperty(ThemeRole::ButtonVariant, "outlined");
    m_viewReports->setAccessibleName(QStringLiteral("View reports"));
    connect(m_viewReports, &QPushButton::clicked, this, [this] {
        if (m_context.openPage)
            m_context.openPage(QStringLiteral("Reports"));
    });
    buttonFlow->addWidget(m_viewReports);
    flow->addWidget(buttons);
    return line;
}

// The card is 310 wide; the margins (2 x 10), the picture (135) and the gap (14) leave about 141
// pixels for the texts, which is why the branch name has to wrap.
QWidget *DashboardPage::makeWorkspaceCard()
{
    auto *card = new QFrame(this);
    card->setFixedWidth(310);
    card->setObjectName(QStringLiteral("workspace-card"));
    setThemeRole(card, ThemeRole::Card);
    // The rule names the object because QLabel is a QFrame too: a bare QFrame selector would also
    // round the labels inside the card.
    card->setStyleSheet(QStringLiteral("QFrame#workspace-card { border-radius: 12px; }"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(14);
    row->addWidget(new CroppedPicture(Assets::path(QStringLiteral("login/executive_checkout.png")), QSize(135, 90), card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("TAVOLY workspace"), card);
    QFont bold = title->font();
    bold.setWeight(QFont::ExtraBold);
    title->setFont(bold);
    title->setAccessibleName(title->text());
    texts->addStretch(1);
    texts->addWidget(title);
    texts->addSpacing(6);
    m_workspaceBranch = new QLabel(card);
    m_workspaceBranch->setTextFormat(Qt::PlainText);
    m_workspaceBranch->setWordWrap(true);
    m_workspaceBranch->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(this).scheme.onSurfaceVariant.name()));
    texts->addWidget(m_workspaceBranch);
    auto *areas = new QLabel(QStringLiteral("Sales · Stock · Operations"), card);
    QFont small = areas->font();
    small.setPixelSize(11);
    areas->setFont(small);
    areas->setAccessibleName(areas->text());
    texts->addWidget(areas);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    return card;
}

QWidget *DashboardPage::filters()
{
    const AppTheme theme = themeOf(this);
    auto *line = new QWidget(this);
    auto *flow = new FlowLayout(line, 8);
    flow->setLineSpacing(10);
    flow->setCentredVertically(true);
    // A theme without a valid primaryContainer falls back to primary, so the checked preset still
    // stands out from the transparent ones.
    const QColor selected = theme.scheme.primaryContainer.isValid() ? theme.scheme.primaryContainer : theme.scheme.primary;
    for (const auto &[key, text] : Presets) {
        auto *button = new QPushButton(text, line);
        button->setAccessibleName(text);
        button->setCheckable(true);
        // The disabled colour is written with HexArgb because the default name() drops the alpha
        // channel and the text would come out at full strength.
        button->setStyleSheet(QStringLiteral("QPushButton { background-color: transparent; border: 1px solid %1;"
                                             " border-radius: 8px; padding: 6px 14px; color: %2; }"
                                             " QPushButton:checked { background-color: %3; color: %4; }"
                                             " QPushButton:disabled { color: %5; }")
                                  .arg(theme.scheme.outline.name(), theme.text.name(), selected.name(),
                                       theme.scheme.onPrimaryContainer.name(), withOpacity(theme.text, 0.38).name(QColor::HexArgb)));
        const QString presetKey = key;
        // A click on a checkable button flips its checked state by itself, even on the preset
        // already in use. The next redraw sets the state again from the model's period(), which
        // has the last word.
        connect(button, &QPushButton::clicked, this, [this, presetKey] { m_model->preset(presetKey); });
        m_presets.insert(key, button);
        flow->addWidget(button);
    }
    m_chooseDates = new QPushButton(financeIcon(FinanceIcon::DateRange, theme.scheme.primary), QStringLiteral("Choose dates"), line);
    m_chooseDates->setProperty(ThemeRole::ButtonVariant, "outlined");
    m_chooseDates->setAccessibleName(QStringLiteral("Choose dates"));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // anyone awaiting it.
    connect(m_chooseDates, &QPushButton::clicked, this, [this] { dateRange(); });
    flow->addWidget(m_chooseDates);

    m_branch = new QComboBox(line);
    m_branch->setFixedWidth(250);
    m_branch->setAccessibleName(QStringLiteral("Branch"));
    m_branch->setToolTip(QStringLiteral("Branch"));
    // QComboBox emits activated only for a choice made by the user, so refilling the list in
    // fillBranches cannot start a load. The item data is the branch id, and the empty string of
    // the first row stands for no branch filter.
    connect(m_branch, &QComboBox::activated, this, [this](int index) {
        m_model->chooseBranch(m_branch->itemData(index).toString());
    });
    flow->addWidget(m_branch);

    m_refresh = new QToolButton(line);
    m_refresh->setIcon(financeIcon(FinanceIcon::Refresh, theme.text));
    m_refresh->setToolTip(QStringLiteral("Refresh dashboard"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh dashboard"));
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_model->load(); });
    flow->addWidget(m_refresh);
    return line;
}

// Rebuilds the list on every redraw and selects the model's branch again. Signals are blocked
// meanwhile, because clear() and the first addItem() both move the current index and would report
// changes nobody made.
void DashboardPage::fillBranches()
{
    const QSignalBlocker blocker(m_branch);
    m_branch->clear();
    m_branch->addItem(QStringLiteral("All accessible branches"), QString());
    for (const Json &branch : m_model->branches()) {
        const QString name = json::textAt(branch, "name");
        // The name is cut to 220 pixels to fit the fixed width of 250 with room for the arrow; the
        // tooltip keeps it whole. Lookup goes by the id, so two branches with equal names stay
        // distinct.
        m_branch->addItem(m_branch->fontMetrics().elidedText(name, Qt::ElideRight, 220), json::textAt(branch, "id"));
        m_branch->setItemData(m_branch->count() - 1, name, Qt::ToolTipRole);
    }
    // findData gives -1 for an id that is not in the list, for example before the branches have
    // arrived; the box then shows the first row, while the model's own filter stays as it is.
    const int index = m_branch->findData(m_model->branch());
    m_branch->setCurrentIndex(index < 0 ? 0 : index);
}

void DashboardPage::redraw()
{
    const bool loading = m_model->loading();
    for (auto it = m_presets.begin(); it != m_presets.end(); ++it) {
        // At most one preset is lit. If period() equals none of the keys, all of them are
        // unchecked.
        it.value()->setChecked(it.key() == m_model->period());
        it.value()->setEnabled(!loading);
    }
    m_chooseDates->setEnabled(!loading);
    m_branch->setEnabled(!loading);
    m_refresh->setEnabled(!loading);
    fillBranches();

    m_businessName->setText(m_model->businessName());
    m_businessName->setAccessibleName(m_model->businessName());
    m_industry->setText(m_model->industryName());
    m_industry->setVisible(!m_model->industryName().isEmpty());
    m_workspaceBranch->setText(m_model->workspaceBranchName());
    m_source->setText(m_model->sourceLine());
    m_source->setAccessibleName(m_source->text());
    m_progress->setVisible(loading);
    const QString error = m_model->errorText();
    m_error->setText(error);
    m_error->setAccessibleName(error);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(this).scheme.error.name()));
    m_error->setVisible(!error.isEmpty());

    // Figures from an earlier reply are hidden while a new one loads, so they are not read as
    // belonging to the filters just chosen.
    const bool showFigures = m_model->shown().has_value() && !loading;
    m_figures->setVisible(showFigures);
    if (showFigures) {
        m_period->setText(m_model->periodLine());
        m_period->setAccessibleName(m_period->text());
        // changed can arrive many times for the same reply, so the body is rebuilt only for a new
        // generation: with 3 drawn, another change at 3 keeps the widget and 4 replaces it. The
        // first pass always builds, as m_body is null; deleting null does nothing, and deleting a
        // real body also takes it out of the layout.
        if (m_bodyGeneration != m_model->shownGeneration() || !m_body) {
            delete m_body;
            m_body = new FinanceDashboardBody(*m_model->shown(), [this](const QString &key) {
                if (m_context.openPage)
                    m_context.openPage(key);
            }, m_figures);
            m_figures->layout()->addWidget(m_body);
            m_bodyGeneration = m_model->shownGeneration();
        }
    }
    placeWorkspaceCard();
}

// The limit is inclusive and is measured on the whole window, not on the page, so space taken by
// other parts of the window does not count.
void DashboardPage::placeWorkspaceCard()
{
    const QWidget *top = window();
    m_workspaceCard->setVisible(top && top->width() >= finance_geometry::WorkspaceCardFrom);
}

// The top-level window may not be known in the constructor and can change when the page is moved
// to another parent, so the event filter is moved here each time the page is shown.
// m_watchedWindow is a QPointer and turns null if the old window has been destroyed, which keeps
// removeEventFilter off a dangling pointer.
void DashboardPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *top = window();
    if (top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        if (top && top != this)
            top->installEventFilter(this);
    }
    placeWorkspaceCard();
}

// Qt delivers the resize event after the geometry has changed, so width() already gives the new
// value. The event is only observed and goes on to the window as usual.
bool DashboardPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        placeWorkspaceCard();
    return QWidget::eventFilter(watched, event);
}

void DashboardPage::contextChanged(const PageContext &context)
{
    m_context = context;
    m_model->contextChanged(context.api, context.session, context.refreshCounter);
}

// The page can be destroyed while the picker is open, and the coroutine resumes even so. The
// QPointer must therefore be tested before m_model or any other member is touched; a cancelled
// picker gives no range and ends here too.
QCoro::Task<> DashboardPage::dateRange()
{
    const QPointer<DashboardPage> self(this);
    const QDate first(2020, 1, 1);
    // The range ends 365 days after today in local time: from 10 March to 10 March of the next
    // year, or to 9 March when a 29 February lies between.
    const QDate last = Clock::instance().now().toLocalTime().date().addDays(365);
    const DateRange current{m_model->start(), m_model->end()};
    QCoro::Task<std::optional<DateRange>> picking = pickDateRange(this, first, last, current);
    const std::optional<DateRange> range = co_await std::move(picking);
    if (!self || !range)
        co_return;
    m_model->chooseRange(range->first, range->second);
}
