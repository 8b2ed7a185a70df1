/*
 * Lets the user tick serial units and hands the chosen ids to a callback. The model does the
 * loading and holds the choice: it calls buildRows() when the units change and redraw() when other
 * state does, while a ticked box writes back into the choice. Closing goes through done() and
 * destruction through the destructor; both end in deliver(), which answers at most once.
 */
#include "gui/service/stock_serial_picker_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

#include "base/net/api.h"
#include "base/session/request_scope.h"
#include "gui/kit/apply_theme.h"
#include "base/util/describe.h"

namespace {

QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    // Enter in the search field searches; it must never press a button of the dialog.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

// The hooks draw on widgets that the body creates, so the model must not call them while it is
// being constructed. The redraw() at the end gives the widgets their first state.
StockSerialPickerDialog::StockSerialPickerDialog(std::shared_ptr<Api> api, QString branch, QString product,
                                                 int quantity, QString title, QWidget *parent)
    : QDialog(parent),
      m_model(std::move(api), std::move(branch), std::move(product), quantity, this,
              StockSerialPickerModel::Hooks{.changed = [this] { redraw(); }, .unitsChanged = [this] { buildRows(); }})
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("stock-serial-picker"));
    const AppTheme theme = themeOf(parent ? parent : this);
    auto *column = new QVBoxLayout(this);

    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    column->addWidget(m_summary);

    auto *searchLabel = new QLabel(QStringLiteral("Find manufacturer serial / IMEI"), this);
    m_search = new QLineEdit(this);
    m_search->setAccessibleName(searchLabel->text());
    m_search->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_search);
    m_searchButton = plainButton(QStringLiteral("Search / refresh"), this);
    m_searchButton->setProperty(ThemeRole::ButtonVariant, "outlined");
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_searchButton);
    column->addWidget(searchLabel);
    column->addLayout(searchRow);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { load(); });
    connect(m_searchButton, &QPushButton::clicked, this, [this] { load(); });

    m_progress = new QProgressBar(this);
    // An empty range makes Qt show a moving busy indicator, as the length of a load is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    m_progress->setAccessibleName(QStringLiteral("Loading serial units"));
    column->addWidget(m_progress);

    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
    column->addWidget(m_error);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(280);
    m_rows = new QWidget(scroll);
    m_rowsLayout = new QVBoxLayout(m_rows);
    // Keeps a short list together at the top instead of spreading it over the height of the scroll
    // area.
    m_rowsLayout->setAlignment(Qt::AlignTop);
    scroll->setWidget(m_rows);
    column->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_cancel = plainButton(QStringLiteral("Cancel"), this);
    m_cancel->setProperty(ThemeRole::ButtonVariant, "text");
    m_use = plainButton(QStringLiteral("Use selected serials"), this);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    buttons->addButton(m_use, QDialogButtonBox::AcceptRole);
    column->addWidget(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Tests the choice again instead of relying on the button being disabled; accept() then
    // arrives in done().
    connect(m_use, &QPushButton::clicked, this, [this] {
        if (choice().canUse())
            accept();
    });

    setMinimumWidth(480);
    redraw();
}

// Covers a dialog destroyed while open, so that the waiting coroutine still ends. After done() the
// callback is already gone and this delivers nothing.
StockSerialPickerDialog::~StockSerialPickerDialog()
{
    m_open = false;
    deliver(std::nullopt);
}

void StockSerialPickerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_open = true;
    // A dialog can be shown more than once, for instance after being hidden; only the first show
    // starts a load by itself.
    if (m_shown)
        return;
    m_shown = true;
    // After the show has finished, so the first paint is not held up by the request.
    QTimer::singleShot(0, this, [this] {
        // The dialog may have closed before the timer fires. If it was destroyed, the timer does
        // not fire at all, since it is bound to this object.
        if (m_open)
            load();
    });
}

// The single way out for accept(), reject(), Escape and the window's close button. The answer is
// delivered before QDialog::done(), which may set off the deletion of the dialog.
void StockSerialPickerDialog::done(int result)
{
    m_open = false;
    // A load still running belongs to a dialog the user has finished with.
    RequestScope::retire(this);
    // Accepted alone is not enough: if the choice cannot be used at this moment, the answer is
    // nothing.
    deliver(result == QDialog::Accepted && choice().canUse() ? Answer(choice().answer()) : std::nullopt);
    QDialog::done(result);
}

void StockSerialPickerDialog::deliver(Answer answer)
{
    if (!m_onClosed)
        return;
    // The callback is taken out of the member before it runs, so a nested call or the later
    // destructor finds none and cannot answer twice. A moved-from std::function has an unspecified
    // state, hence the explicit reset.
    const std::function<void(Answer)> onClosed = std::move(m_onClosed);
    m_onClosed = nullptr;
    onClosed(std::move(answer));
}

// Reads the search text at the moment of the call. The handlers in this class drop the returned
// task, which works because a QCoro task starts at once and runs on without being awaited.
QCoro::Task<> StockSerialPickerDialog::load()
{
    QCoro::Task<> loading = m_model.load(m_search->text());
    co_await std::move(loading);
}

void StockSerialPickerDialog::buildRows()
{
    // Cleared first because the list points to boxes that are deleted just below.
    m_boxes.clear();
    // takeAt() only detaches the layout item, so both the widget and the item must be deleted
    // here.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Json &unit : choice().units())
        m_rowsLayout->addWidget(unitRow(unit, m_rows));
}

// Builds the tick box with the branch name below it and adds the box to m_boxes. The handler
// captures the id, not the unit, whose reference need not outlive this call.
QWidget *StockSerialPickerDialog::unitRow(const Json &unit, QWidget *parent)
{
    const QString id = StockSerialChoice::unitId(unit);
    auto *row = new QWidget(parent);
    auto *lines = new QVBoxLayout(row);
    lines->setContentsMargins(4, 4, 4, 4);
    lines->setSpacing(0);

    const QString serial = json::textAt(unit, "serial");
    // A serial is shown as it is: "&" in it must not turn into a keyboard shortcut.
    auto *box = new QCheckBox(QString(serial).replace(QLatin1Char('&'), QLatin1String("&&")), row);
    // The accessible name takes the serial unescaped: "A&B" is written "A&&B" for the box but
    // stays "A&B" here.
    box->setAccessibleName(serial);
    box->setAccessibleDescription(json::textAt(unit, "branch_name"));
    // Ticks live in the choice, so a rebuilt row gets its state from there. This must precede the
    // connect, or restoring a tick would be taken for a click.
    box->setChecked(choice().isSelected(id));
    connect(box, &QCheckBox::toggled, this, [this, id](bool checked) {
        m_model.editChoice().setSelected(id, checked);
        redraw();
    });
    lines->addWidget(box);

    auto *branch = new QLabel(json::textAt(unit, "branch_name"), row);
    // Lines the branch name up with the serial's text: with an indicator of 16 pixels and a
    // spacing of 6, the indent is 22.
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box)
                       + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    branch->setContentsMargins(indent, 0, 0, 0);
    branch->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(this).scheme.onSurfaceVariant.name()));
    lines->addWidget(branch);
    m_boxes.append(box);
    return row;
}

// Leaves the rows in place, which matters because a box calls this from its own toggled signal and
// must not be deleted there.
void StockSerialPickerDialog::redraw()
{
    m_summary->setText(choice().summary());
    m_summary->setAccessibleName(m_summary->text());
    m_searchButton->setEnabled(!choice().loading());
    m_progress->setVisible(choice().loading());
    m_error->setText(choice().error());
    m_error->setAccessibleName(choice().error());
    m_error->setVisible(!choice().error().isEmpty());
    // Disabling the container disables every box in it, so the choice cannot be changed by ticking
    // during a load.
    m_rows->setEnabled(!choice().loading());
    m_use->setEnabled(choice().canUse());
}
