/*
 * Shows one kind of record as a list and runs the dialogs that view, add, change or act on its
 * records. The RecordsBrowser holds the data: search text goes to it, its callback runs redraw(),
 * and redraw() passes the visible rows to the list model. Dialog work runs in coroutines that
 * signal handlers start without awaiting, so the page or a dialog can be gone when one resumes.
 * For that reason arguments are taken by value, and code that goes on after an await works with
 * local shared pointers or first tests a QPointer.
 */
#include "gui/records/records_page.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/records/record_actions.h"
#include "base/records/record_kinds.h"
#include "base/records/write_request.h"
#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "print/fonts/icon_font.h"
#include "gui/kit/message_bar.h"
#include "base/session/page_icons.h"
#include "base/util/page_label.h"
#include "base/session/session.h"
#include "gui/records/operation_dialog.h"
#include "gui/records/record_details.h"
#include "gui/records/record_form_dialog.h"
#include "gui/records/record_row_delegate.h"
#include "gui/records/record_search_bar.h"
#include "gui/records/record_selection_model.h"
#include "gui/records/records_icons.h"
#include "gui/records/records_page_services.h"
#include "gui/records/sheet_dialog.h"
#include "gui/records/transfer_action_dialog.h"
#include "gui/records/transfer_form_dialog.h"
#include "gui/receipts/receipt_actions.h"

using record_kinds::RecordAction;
using record_kinds::StockAction;

namespace {

// Doubles each ampersand, since Qt reads a single one as a shortcut mark: "A & B" becomes "A && B"
// and shows as "A & B". The unchanged text stays in the actionText property, which actionButton()
// searches. Auto-default is off so that Enter in a dialog does not press the button. A null
// variant leaves the style property unset, which buildActions() uses for its filled button.
QPushButton *button(const QString &text, QWidget *parent, const char *variant = "outlined")
{
    auto *made = new QPushButton(QString(text).replace(QLatin1Char('&'), QLatin1String("&&")), parent);
    made->setAccessibleName(text);
    made->setProperty("actionText", text);
    made->setAutoDefault(false);
    if (variant)
        made->setProperty(ThemeRole::ButtonVariant, variant);
    return made;
}

// The action word that recordAction() puts into the path or hands to the transfer confirmation.
// Transfers and purchases can share "receive", because the page's kind decides which of the two
// ways is taken. Other actions give an empty text, and recordDialog() does not ask for those.
QString actionSegment(RecordAction action)
{
    switch (action) {
    case RecordAction::DispatchTransfer: return QStringLiteral("dispatch");
    case RecordAction::CancelTransfer: return QStringLiteral("cancel");
    case RecordAction::ReceiveTransfer: return QStringLiteral("receive");
    case RecordAction::ReceivePurchase: return QStringLiteral("receive");
    case RecordAction::ApproveExpense: return QStringLiteral("approve");
    default: return QString();
    }
}

// At most four lines of the text at this width, the last cut with an ellipsis.
QString fourLines(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    const auto height = [&](const QString &candidate) {
        return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, candidate).height();
    };
    // Four line spacings plus one pixel of slack: a spacing of 16 gives a limit of 65.
    const int limit = metrics.lineSpacing() * 4 + 1;
    if (text.isEmpty() || height(text) <= limit)
        return text;
    // Binary search for the longest prefix that fits with the ellipsis added: low is 0 or a length
    // that fits, and lengths above high are ruled out. The middle is rounded up so that the range
    // shrinks in each round. With low 3 and high 4 it tests 4, while rounding down would give 3
    // again and could loop for ever.
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (height(text.left(middle) + QStringLiteral("…")) <= limit)
            low = middle;
        else
            high = middle - 1;
    }
    return text.left(low).trimmed() + QStringLiteral("…");
}

}  // namespace

RecordsPage::RecordsPage(QString kind, Session *session, DescribeFunction describe, QWidget *parent)
    : QWidget(parent), m_kind(std::move(kind)), m_session(session), m_describe(std::move(describe))
{
    setObjectName(QStringLiteral("records-page-") + m_kind);
    // The browser can outlive the page, because running coroutines hold it too, so its callback
    // tests a QPointer before it redraws.
    QPointer<RecordsPage> self(this);
    m_browser = RecordsBrowser::open(session, m_kind, {[self] {
                                         if (self)
                                             self->redraw();
                                     }},
                                     m_describe);
    build();
    if (session)
        connect(session, &Session::changed, this, [this] {
            // The action row is built for one role, so it is rebuilt only when the role differs
            // from the one noted then. The rest is redrawn on each change of the session.
            if (m_browser->role() != m_actionsRole)
                buildActions();
            redraw();
        });
    redraw();
}

RecordsPage::~RecordsPage()
{
    // Closed explicitly, since dropping the page's pointer does not destroy a browser that a
    // running coroutine still holds.
    m_browser->close();
}

// Creates the widgets once, from top to bottom, and needs m_browser to be set; redraw() fills and
// switches them later. The search bar and the note are made only for kinds whose spec has a text
// for them.
void RecordsPage::build()
{
    const AppTheme theme = themeOf(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    m_title = new QLabel(label(m_kind), this);
    QFont headline = m_title->font();
    headline.setPointSizeF(headline.pointSizeF() * 1.6);
    headline.setBold(true);
    m_title->setFont(headline);
    m_title->setAccessibleName(m_title->text());
    header->addWidget(m_title, 1);
    m_add = button(QStringLiteral("Add"), this, nullptr);
    m_add->setIcon(recordsIcon(RecordsIcon::Add, theme.scheme.onPrimary));
    connect(m_add, &QPushButton::clicked, this, [this] { form(std::nullopt); });
    header->addWidget(m_add);
    m_refresh = new QToolButton(this);
    m_refresh->setIcon(recordsIcon(RecordsIcon::Refresh, theme.text));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { load(); });
    header->addWidget(m_refresh);
    column->addLayout(header);

    m_actions = new QWidget(this);
    new QVBoxLayout(m_actions);
    m_actions->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_actions);
    buildActions();

    const record_kinds::KindSpec &spec = m_browser->spec();
    if (!spec.searchLabel.isEmpty()) {
        m_search = new RecordSearchBar(spec.searchLabel, [this](const QString &text) { m_browser->setSearchText(text); },
                                       this);
        m_search->setObjectName(QStringLiteral("search-") + m_kind);
        column->addWidget(m_search);
        setFocusProxy(m_search->field());
    }
    if (!spec.note.isEmpty()) {
        m_note = new QLabel(spec.note, this);
        m_note->setWordWrap(true);
        column->addWidget(m_note);
    }
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
    m_error->setAccessibleName(QStringLiteral("Error"));
    column->addWidget(m_error);

    m_body = new QStackedWidget(this);
    m_progress = new QProgressBar(m_body);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    m_progress->setAccessibleName(QStringLiteral("Loading records"));
    auto *progressBox = new QWidget(m_body);
    auto *progressColumn = new QVBoxLayout(progressBox);
    progressColumn->addWidget(m_progress);
    progressColumn->addStretch(1);
    m_empty = new QLabel(m_body);
    m_empty->setAlignment(Qt::AlignCenter);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("records-list"));
    m_list->setAccessibleName(label(m_kind));
    // Lets the view measure one row and reuse the size, which keeps long lists quick. It holds
    // because RecordRowDelegate gives each row the same height.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_model = new RecordSelectionModel([this](const Json &record) { return m_browser->rowTitle(record); },
                                       [this](const Json &record) { return m_browser->rowSubtitle(record); }, this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new RecordRowDelegate(IconFont::icon(pageIcon(m_kind), theme.scheme.primary), theme, m_list));
    // The row number is looked up in the model's own selection, so the record that opens is the
    // one drawn at that row.
    const auto open = [this](const QModelIndex &index) {
        if (index.isValid())
            detail(m_model->selection().at(index.row()).json());
    };
    connect(m_list, &QListView::clicked, this, open);
    connect(m_list, &QListView::activated, this, open);
    // The progress page has to be added first, because redraw() selects it by index 0.
    m_body->addWidget(progressBox);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_list);
    column->addWidget(m_body, 1);
}

// Builds the row of buttons anew for the current role and notes that role, which the
// Session::changed handler compares later. The import and variant buttons need both a role that
// reaches them and a service set in recordsPageServices().
void RecordsPage::buildActions()
{
    const QString role = m_browser->role();
    m_actionsRole = role;
    QLayout *layout = m_actions->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        // deleteLater() lets a button that is still handling its own click live until control
        // returns to the event loop. The layout item is deleted at once, since takeAt() hands over
        // its ownership.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const record_kinds::KindSpec &spec = m_browser->spec();
    RecordsPageServices &services = recordsPageServices();
    auto *row = new QWidget(m_actions);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    if (record_kinds::reaches(spec.importReach, role) && services.openDocumentImport) {
        QPushButton *import = button(QStringLiteral("Import stock sheet / invoice"), row);
        connect(import, &QPushButton::clicked, this, [this] { importDocuments(); });
        line->addWidget(import);
    }
    if (record_kinds::reaches(spec.variantsReach, role) && services.showVariantForm) {
        QPushButton *variants = button(QStringLiteral("Add sizes and colours"), row);
        connect(variants, &QPushButton::clicked, this, [this] { variantForm(); });
        line->addWidget(variants);
    }
    if (m_kind == QLatin1String("stock")) {
        for (StockAction action : record_kinds::stockActions(role)) {
            // The PDF button comes ready-made from its service and is left out without that
            // service or an API; the other stock actions open an operation form.
            if (action == StockAction::DownloadStockPdf) {
                if (services.documentButton && m_session && m_session->api())
                    line->addWidget(services.documentButton(row, m_session->api(), QStringLiteral("stock"), m_describe));
                continue;
            }
            const bool filled = action == StockAction::ReceiveStock;
            QPushButton *pressed = button(record_kinds::stockActionLabel(action), row, filled ? nullptr : "outlined");
            const QString operation = action == StockAction::OpeningStock   ? QStringLiteral("opening")
                                      : action == StockAction::ReceiveStock ? QStringLiteral("restock")
                                                                            : QStringLiteral("adjust");
            connect(pressed, &QPushButton::clicked, this, [this, operation] { operationForm(operation); });
            line->addWidget(pressed);
        }
    }
    line->addStretch(1);
    layout->addWidget(row);
    // The stretch counts as one item, so the row shows only when it holds something more: one
    // button gives a count of 2, none gives 1.
    m_actions->setVisible(line->count() > 1);
}

// Finds a button in the action area by its unescaped text, since the button's own text() holds
// doubled ampersands. Gives null when none matches.
QPushButton *RecordsPage::actionButton(const QString &text) const
{
    for (QPushButton *candidate : m_actions->findChildren<QPushButton *>()) {
        if (candidate->property("actionText").toString() == text && !candidate->property("deleted").toBool())
            return candidate;
    }
    return nullptr;
}

void RecordsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first load waits until the page is first shown. Showing it again loads nothing, which
    // leaves later loads to the refresh button and the dialogs.
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        load();
    }
}

// Brings the header buttons, the error line and the body in line with the browser's state. It runs
// from the browser's callback, on session changes and once at the end of the constructor, so the
// widgets of build() must exist by then.
void RecordsPage::redraw()
{
    const QString role = m_browser->role();
    m_add->setVisible(record_kinds::canAdd(m_kind, role));
    m_refresh->setEnabled(!m_browser->loading());
    const QString error = m_browser->errorLine();
    // The 32 taken off are the 16 px margins of both sides, and 200 is the least width used: a
    // page width of 1000 gives 968, a width of 100 gives 200. The full error stays available as
    // the accessible description.
    m_error->setText(fourLines(error, m_error->font(), qMax(200, width() - 32)));
    m_error->setAccessibleDescription(error);
    m_error->setVisible(!error.isEmpty());
    // Without records the progress page shows and the model keeps the rows it had. Records that
    // are there but leave no visible row lead to the empty text further down instead.
    if (!m_browser->hasRecords()) {
        m_body->setCurrentIndex(0);
        return;
    }
    const RecordSelection &rows = m_browser->visibleRows();
    // When the rows are the same result as before, the model skips its reset, so the view keeps
    // its current row and scroll position.
    m_model->setSelection(rows);
    if (rows.isEmpty()) {
        m_empty->setText(m_browser->emptyText());
        m_empty->setAccessibleName(m_empty->text());
        m_body->setCurrentWidget(m_empty);
    } else {
        m_body->setCurrentWidget(m_list);
    }
}

void RecordsPage::report(const QString &text)
{
    message(this, text);
}

QCoro::Task<> RecordsPage::load()
{
    QCoro::Task<> loading = m_browser->load();
    co_await std::move(loading);
}

// The local pointer keeps the browser alive until the refresh ends, even if the page goes first; a
// text to report is then dropped.
QCoro::Task<> RecordsPage::afterStockChange()
{
    const QPointer<RecordsPage> self(this);
    const std::shared_ptr<RecordsBrowser> browser = m_browser;
    QCoro::Task<> refreshing = browser->reloadAndRefresh([self](const QString &text) {
        if (self)
            self->report(text);
    });
    co_await std::move(refreshing);
}

// Opens the record of a pressed row. Customers go to the credit dialog when that service and an
// API are there, and its answer tells whether the edit form follows; the list is loaded again in
// either case if the page still exists. Other records, and customers without the service, get
// recordDialog(). The record is taken as a copy because the model may replace its rows while a
// dialog is open.
QCoro::Task<> RecordsPage::detail(Json record)
{
    const QPointer<RecordsPage> self(this);
    RecordsPageServices &services = recordsPageServices();
    if (m_kind == QLatin1String("customers") && services.showCustomerCredit && m_session && m_session->api()) {
        const std::shared_ptr<RecordsBrowser> browser = m_browser;
        QCoro::Task<bool> crediting = services.showCustomerCredit(
            this, m_session->api(), record, m_session->role() == QLatin1String("administrator"));
        const bool edit = co_await std::move(crediting);
        if (!self)
            co_return;
        if (edit) {
            QCoro::Task<> editing = form(record);
            co_await std::move(editing);
            if (!self)
                co_return;
        }
        QCoro::Task<> loading = browser->load();
        co_await std::move(loading);
        co_return;
    }
    QCoro::Task<> showing = recordDialog(std::move(record));
    co_await std::move(showing);
}

// Shows the record's details with buttons for the actions that record_kinds gives for this kind,
// role and record. They are chosen once, on opening. The handlers hold the dialog by QPointer,
// since it deletes itself on closing, and keep their own copy of the record.
QCoro::Task<> RecordsPage::recordDialog(Json record)
{
    if (!m_session || !m_session->api())
        co_return;
    const QPointer<RecordsPage> self(this);
    const std::shared_ptr<Api> api = m_session->api();
    const QString role = m_session->role();
    const AppTheme theme = themeOf(this);
    QPointer<SheetDialog> dialog = new SheetDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("record-dialog"));
    dialog->setWindowTitle(label(m_kind));
    dialog->setClosesOnOutsideTap(true);
    auto *column = new QVBoxLayout(dialog);
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *details = new RecordDetails(record, scroll);
    details->setMinimumWidth(500);
    scroll->setWidget(details);
    column->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(dialog);
    buttons->setObjectName(QStringLiteral("record-actions"));
    RecordsPageServices &services = recordsPageServices();
    QList<RecordAction> actions = record_kinds::recordActions(m_kind, role, record);
    // Without the credit dialog a customer opens here, and "Edit customer" comes with it.
    if (m_kind == QLatin1String("customers") && role == QLatin1String("administrator"))
        actions.append(RecordAction::Edit);
    for (RecordAction action : actions) {
        const QString text = record_kinds::actionLabel(action);
        if (action == RecordAction::TransferDocument) {
            if (services.transferDocumentButton)
                buttons->addButton(qobject_cast<QPushButton *>(services.transferDocumentButton(
                                       dialog, api, json::textAt(record, "id"), m_describe)),
                                   QDialogButtonBox::ActionRole);
            continue;
        }
        if (action == RecordAction::PrintReceipt) {
            auto *receipt = new ReceiptActions(api, record, m_session->userId(), dialog);
            receipt->setProperty("actionText", text);
            buttons->addButton(receipt, QDialogButtonBox::ActionRole);
            continue;
        }
        QPushButton *pressed = button(text, dialog, "text");
        buttons->addButton(pressed, QDialogButtonBox::ActionRole);
        switch (action) {
        // These leave the record dialog open and pass it on, so it is closed only once the action
        // succeeds and stays for another try after a failure.
        case RecordAction::DispatchTransfer:
        case RecordAction::CancelTransfer:
        case RecordAction::ReceiveTransfer:
        case RecordAction::ReceivePurchase:
        case RecordAction::ApproveExpense:
            connect(pressed, &QPushButton::clicked, this, [this, dialog, action, record] {
                recordAction(dialog, actionSegment(action), record);
            });
            break;
        case RecordAction::RemoveAccess:
            connect(pressed, &QPushButton::clicked, this, [this, dialog, record] { removeAccess(dialog, record); });
            break;
        case RecordAction::CloseShift:
            connect(pressed, &QPushButton::clicked, this, [this, dialog, record] {
                // The record dialog is finished before the next one opens, so the two are not
                // stacked; Edit below does the same.
                if (dialog)
                    dialog->finish(QDialog::Rejected);
                closeShift(record);
            });
            break;
        case RecordAction::Edit:
            connect(pressed, &QPushButton::clicked, this, [this, dialog, record] {
                if (dialog)
                    dialog->finish(QDialog::Rejected);
                form(record);
            });
            break;
        default:
            break;
        }
    }
    QPushButton *close = button(QStringLiteral("Close"), dialog, "text");
    buttons->addButton(close, QDialogButtonBox::RejectRole);
    connect(close, &QPushButton::clicked, dialog, [dialog] {
        if (dialog)
            dialog->finish(QDialog::Rejected);
    });
    column->addWidget(buttons);
    dialog->resize(560, 520);
    Q_UNUSED(theme);
    QCoro::Task<int> running = dialog->run();
    co_await std::move(running);
}

// Transfers are confirmed in a dialog of their own, which answers whether the action was done;
// other kinds post straight away through postAction(). After the confirmation only the local
// browser and the dialog pointer are used, because the page may be gone by then.
QCoro::Task<> RecordsPage::recordAction(QPointer<SheetDialog> dialog, QString action, Json record)
{
    if (!m_session || !m_session->api())
        co_return;
    const std::shared_ptr<Api> api = m_session->api();
    const std::shared_ptr<RecordsBrowser> browser = m_browser;
    const QString id = json::textAt(record, "id");
    if (m_kind == QLatin1String("transfers")) {
        QWidget *over = dialog ? static_cast<QWidget *>(dialog.data()) : this;
        QCoro::Task<bool> confirming = confirmTransferAction(over, api, record, action, m_describe);
        const bool done = co_await std::move(confirming);
        if (!done)
            co_return;
        if (dialog)
            dialog->finish(QDialog::Accepted);
        QCoro::Task<> loading = browser->load();
        co_await std::move(loading);
        co_return;
    }
    QCoro::Task<> posting = postAction(dialog, record_actions::path(m_kind, id, action));
    co_await std::move(posting);
}

// Posts an empty JSON object to the path, then closes the dialog and loads the list again. The
// actionRunning mark sits on the dialog and not on a button, so it also holds back the dialog's
// other actions that come through here, and removeAccess() tests it too.
QCoro::Task<> RecordsPage::postAction(QPointer<SheetDialog> dialog, QString path)
{
    // One press, one request: a second press while the first runs is ignored.
    if (!dialog || dialog->property("actionRunning").toBool() || !m_session || !m_session->api())
        co_return;
    const QPointer<RecordsPage> self(this);
    const std::shared_ptr<Api> api = m_session->api();
    const std::shared_ptr<RecordsBrowser> browser = m_browser;
    dialog->setProperty("actionRunning", true);
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> posting = api->writeRecord("POST", path, Json::object());
        co_await std::move(posting);
    } catch (...) {
        // The error is kept for later so that the mark is cleared first on both outcomes; after a
        // failure the dialog stays open and the action can be tried again.
        failure = std::current_exception();
    }
    if (dialog)
        dialog->setProperty("actionRunning", false);
    if (failure) {
        // Told only while the record dialog it came from is open.
        if (self && dialog)
            report(m_describe(failure));
        co_return;
    }
    if (dialog)
        dialog->finish(QDialog::Accepted);
    QCoro::Task<> loading = browser->load();
    co_await std::move(loading);
}

// Asks before access is removed and posts only on an accepted answer. It tests the running mark
// but does not set it; postAction() tests it again and sets it after the question. The dialog is
// checked once more because it may have closed while the question was open.
QCoro::Task<> RecordsPage::removeAccess(QPointer<SheetDialog> dialog, Json record)
{
    if (!m_session || !m_session->api() || !dialog || dialog->property("actionRunning").toBool())
        co_return;
    auto *question = new SheetDialog(dialog);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setObjectName(QStringLiteral("remove-access-question"));
    question->setWindowTitle(QStringLiteral("Remove employee access?"));
    question->setClosesOnOutsideTap(true);
    auto *column = new QVBoxLayout(question);
    auto *text = new QLabel(QStringLiteral("This blocks business access and keeps sales history."), question);
    text->setWordWrap(true);
    column->addWidget(text);
    auto *buttons = new QDialogButtonBox(question);
    QPushButton *cancel = button(QStringLiteral("Cancel"), question, "text");
    QPushButton *remove = button(QStringLiteral("Remove access"), question, nullptr);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    buttons->addButton(remove, QDialogButtonBox::AcceptRole);
    connect(cancel, &QPushButton::clicked, question, [question] { question->finish(QDialog::Rejected); });
    connect(remove, &QPushButton::clicked, question, [question] { question->finish(QDialog::Accepted); });
    column->addWidget(buttons);
    QCoro::Task<int> asking = question->run();
    const int answer = co_await std::move(asking);
    if (answer != QDialog::Accepted || !dialog)
        co_return;
    QCoro::Task<> posting = postAction(
        dialog, record_actions::path(QStringLiteral("staff"), json::textAt(record, "id"), QStringLiteral("remove-access")));
    co_await std::move(posting);
}

// Asks for the counted cash and hands it to sendCountedCash(), which finishes the dialog only on
// success. A failure therefore leaves the typed amount in place to be sent again.
QCoro::Task<> RecordsPage::closeShift(Json record)
{
    if (!m_session || !m_session->api())
        co_return;
    const QPointer<RecordsPage> self(this);
    const std::shared_ptr<Api> api = m_session->api();
    const std::shared_ptr<RecordsBrowser> browser = m_browser;
    QPointer<SheetDialog> dialog = new SheetDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("counted-cash-dialog"));
    dialog->setWindowTitle(QStringLiteral("Counted closing cash"));
    dialog->setClosesOnOutsideTap(true);
    auto *column = new QVBoxLayout(dialog);
    auto *field = new QLineEdit(dialog);
    field->setAccessibleName(QStringLiteral("Counted closing cash"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(field);
    QPushButton *closeButton = button(QStringLiteral("Close shift"), dialog, nullptr);
    column->addWidget(closeButton, 0, Qt::AlignRight);
    const QString path = record_actions::path(QStringLiteral("shifts"), json::textAt(record, "id"), QStringLiteral("close"));
    // Made once per dialog and shared by its presses, so the button and the Enter key work on the
    // same request and a press can come back as ignored.
    const auto request = WriteRequest::create(WritePolicy::NeverFreeze);
    const auto press = [this, dialog, field, path, request] {
        if (dialog)
            sendCountedCash(dialog, field->text(), path, request);
    };
    connect(closeButton, &QPushButton::clicked, dialog, press);
    connect(field, &QLineEdit::returnPressed, dialog, press);
    field->setFocus(Qt::OtherFocusReason);
    QCoro::Task<int> running = dialog->run();
    co_await std::move(running);
}

// An ignored press ends silently, a failure is told over the dialog while that is open, and a
// success closes the dialog, reports the reply's message and refreshes. The refresh also runs when
// the dialog was closed during the request, but not when the page is gone.
QCoro::Task<> RecordsPage::sendCountedCash(QPointer<SheetDialog> dialog, QString counted, QString path,
                                           std::shared_ptr<WriteRequest> request)
{
    if (!m_session || !m_session->api())
        co_return;
    const QPointer<RecordsPage> self(this);
    const std::shared_ptr<Api> api = m_session->api();
    const std::shared_ptr<RecordsBrowser> browser = m_browser;
    const DescribeFunction describe = m_describe;
    QCoro::Task<WriteResult> sending = request->attempt(
        [counted] { return record_actions::closeShiftBody(counted); },
        [api, path](Json body) { return api->writeRecord("POST", path, std::move(body)); });
    const WriteResult result = co_await std::move(sending);
    if (result.ignored)
        co_return;
    if (result.failure) {
        // Once the dialog is gone, nobody is waiting for the answer.
        if (self && dialog)
            message(dialog, describe(result.failure->error));
        co_return;
    }
    if (dialog) {
        dialog->finish(QDialog::Accepted);
        if (self)
            self->report(record_actions::closeShiftMessage(*result.reply));
    }
    if (!self)
        co_return;
    QCoro::Task<> refreshing = browser->reloadAndRefresh({});
    co_await std::move(refreshing);
}

// Opens the add form without a record or the edit form with one; record_kinds::formFor() picks the
// form for the kind. Operation and transfer forms see to their own reloading, so those branches
// return right after them.
QCoro::Task<> RecordsPage::form(std::optional<Json> record)
{
    if (!m_session || !m_session->api())
        co_return;
    switch (record_kinds::formFor(m_kind, record.has_value())) {
    case record_kinds::Form::Operation: {
        // Only staff pass the record on; other kinds with an operation form start without one.
        QCoro::Task<> operating = operationForm(m_kind, m_kind == QLatin1String("staff") ? record : std::nullopt);
        co_await std::move(operating);
        co_return;
    }
    case record_kinds::Form::Transfer: {
        QCoro::Task<> transferring = transferForm();
        co_await std::move(transferring);
        co_return;
    }
    default:
        break;
    }
    const QPointer<RecordsPage> self(this);
    const std::shared_ptr<RecordsBrowser> browser = m_browser;
    // The workspace is noted before the form opens, so that a record saved in one workspace does
    // not reload the list after a switch to another.
    const RequestScope opened = browser->workspace();
    QCoro::Task<bool> editing = showRecordForm(this, m_session, m_kind, record, m_describe);
    const bool saved = co_await std::move(editing);
    if (!saved || !self || !browser->stillShownFor(opened))
        co_return;
    if (m_kind == QLatin1String("products")) {
        // Products go through the wider refresh, and the prefix tells the user that the record
        // itself was saved even when that refresh fails.
        QCoro::Task<> refreshing = browser->reloadAndRefresh(
            [self](const QString &text) {
                if (self)
                    self->report(text);
            },
            QStringLiteral("Record saved. Workspace refresh failed: "));
        co_await std::move(refreshing);
    } else {
        QCoro::Task<> loading = browser->load();
        co_await std::move(loading);
    }
}

// Opens the form of an operation: "opening", "restock" or "adjust" from the stock buttons, or the
// page's own kind from form(). An answer of false reloads nothing.
QCoro::Task<> RecordsPage::operationForm(QString operation, std::optional<Json> record)
{
    if (!m_session || !m_session->api())
        co_return;
    const QPointer<RecordsPage> self(this);
    QCoro::Task<bool> operating = showOperationForm(this, m_session->api(), operation, record, m_describe);
    const bool saved = co_await std::move(operating);
    if (!saved || !self)
        co_return;
    QCoro::Task<> after = afterStockChange();
    co_await std::move(after);
}

// The service, the session and its API are tested at the press, not only when the button was
// built. Saved variants are followed by the same refresh as a stock change.
QCoro::Task<> RecordsPage::variantForm()
{
    RecordsPageServices &services = recordsPageServices();
    if (!services.showVariantForm || !m_session || !m_session->api())
        co_return;
    const QPointer<RecordsPage> self(this);
    QCoro::Task<bool> varying = services.showVariantForm(this, m_session->api());
    const bool saved = co_await std::move(varying);
    if (!saved || !self)
        co_return;
    QCoro::Task<> after = afterStockChange();
    co_await std::move(after);
}

// showTransferForm() answers nothing, so the reload is handed in as a callback. It holds the
// browser weakly, so a form that keeps the callback does not keep the browser alive; once the
// browser is gone, lock() gives null and nothing loads.
QCoro::Task<> RecordsPage::transferForm()
{
    if (!m_session || !m_session->api())
        co_return;
    const std::weak_ptr<RecordsBrowser> browser = m_browser;
    QCoro::Task<> transferring = showTransferForm(
        this, m_session->api(),
        [browser] {
            if (const std::shared_ptr<RecordsBrowser> alive = browser.lock())
                alive->load();
        },
        m_describe);
    co_await std::move(transferring);
}

// The import gives no answer about what it changed, so the list is loaded again whenever it ends
// with the page still there. m_browser is read only after that test, because it is a member of the
// page.
QCoro::Task<> RecordsPage::importDocuments()
{
    RecordsPageServices &services = recordsPageServices();
    if (!services.openDocumentImport)
        co_return;
    const QPointer<RecordsPage> self(this);
    QCoro::Task<> importing = services.openDocumentImport(this);
    co_await std::move(importing);
    if (!self)
        co_return;
    QCoro::Task<> loading = m_browser->load();
    co_await std::move(loading);
}
