/*
 * Wires the till's logic to its widgets, in both directions. The page opens a shared CheckoutTill
 * and hands it hooks; through these the till reports changes, which lead to redraw, and asks for
 * dialogs, payment prompts and receipts, which the coroutines at the top run before giving the
 * keyboard back to scanning. Input goes the other way: signals from the catalogue, cart panel and
 * shortcuts become calls on the till. Since a dialog or payment can outlast the page, coroutines
 * hold a QPointer to it and test it again after each wait. Layout is kept apart from content:
 * arrange decides what is visible from the widths and the chosen tab, while redraw fills in the
 * till's state.
 */
#include "gui/checkout/checkout_page.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "gui/checkout/age_check_dialog.h"
#include "gui/checkout/daraja_payment_dialog.h"
#include "gui/checkout/till_extras.h"
#include "gui/receipts/checkout_receipts.h"
#include "gui/kit/dialog_ending.h"
#include "gui/checkout/line_edit_dialog.h"
#include "base/checkout/product_lookup.h"
#include "gui/checkout/returnables_till_page.h"
#include "gui/checkout/service_staff_dialog.h"
#include "gui/checkout/till_cart_panel.h"
#include "gui/checkout/till_catalogue_view.h"
#include "gui/checkout/till_icons.h"
#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "base/util/describe.h"
#include "gui/kit/message_bar.h"
#include "base/session/session.h"
#include "base/session/session_provider.h"
#include "gui/service/stock_serial_picker.h"
#include "gui/receipts/receipt_till_toolbar.h"

namespace {

// The quantity text of each product's first stock row in a branch.
QHash<QString, QString> stockIn(const CompactList &stock, const QString &branch)
{
    // The first matching row wins: rows of 5 and then 2 for one product in this branch give "5",
    // not 7 or 2.
    QHash<QString, QString> here;
    // The branch is turned into UTF-8 once, so each row can be compared as raw bytes and only rows
    // of this branch cost a QString. The array has to outlive the loop because the string_view
    // points into it.
    const QByteArray wanted = branch.toUtf8();
    for (const CompactRecord row : stock) {
        if (row.view("branch") != std::string_view(wanted.constData(), std::size_t(wanted.size())))
            continue;
        const QString product = row.text("product");
        if (!here.contains(product))
            here.insert(product, row.text("quantity"));
    }
    return here;
}

}  // namespace

namespace {

// The cashier's next input after a dialog of the till is the next scan: the till's window is
// active again and its scan field has the focus.
void backToScanning(const QPointer<CheckoutPage> &page)
{
    // The page may have been destroyed while the dialog was open, which empties the pointer. A
    // hidden page must not pull the focus away from what is now on screen.
    if (!page || !page->isVisible())
        return;
    page->window()->activateWindow();
    page->focusEntry();
}

// Parameters are taken by value because a coroutine goes on after its caller has returned;
// references could dangle by the time the dialog ends.
QCoro::Task<bool> askAge(QPointer<CheckoutPage> page, QString minimumAge)
{
    if (!page)
        co_return false;
    auto *dialog = new AgeCheckDialog(minimumAge, page);
    // The dialog can be destroyed during the wait, for example along with the page, so it is
    // reached afterwards only through this guard, which then reads as null.
    QPointer<AgeCheckDialog> guard(dialog);
    QCoro::Task<int> answering = runDialog(dialog);
    const int result = co_await std::move(answering);
    if (guard)
        guard->deleteLater();
    backToScanning(page);
    // Anything but an accepted dialog counts as a refusal, including one that was closed.
    co_return result == QDialog::Accepted;
}

// The dialog's result code is not used: the answer is whatever chosenId holds at the end. No value
// comes back if the page is gone before the start or the dialog is gone by the end.
QCoro::Task<std::optional<QString>> askStaff(QPointer<CheckoutPage> page, Json options)
{
    if (!page)
        co_return std::nullopt;
    auto *dialog = new ServiceStaffDialog(options, page);
    QPointer<ServiceStaffDialog> guard(dialog);
    QCoro::Task<int> answering = runDialog(dialog);
    co_await std::move(answering);
    std::optional<QString> chosen;
    if (guard) {
        chosen = guard->chosenId();
        guard->deleteLater();
    }
    backToScanning(page);
    co_return chosen;
}

// The picker's answer is passed on unchanged, but only after the focus is back in the till, so the
// caller's next step runs with the scan field ready.
QCoro::Task<std::optional<QStringList>> askSerials(QPointer<CheckoutPage> page, std::shared_ptr<Api> api,
                                                   QString branch, QString product, int quantity, QString title)
{
    if (!page)
        co_return std::nullopt;
    QCoro::Task<std::optional<QStringList>> picking =
        selectStockSerials(page, std::move(api), branch, product, quantity, title);
    const std::optional<QStringList> chosen = co_await std::move(picking);
    backToScanning(page);
    co_return chosen;
}

// Both the page and the api handle are owned or guarded by the coroutine itself, so a payment
// prompt that outlives the page still has a valid api, and the result still reaches the till.
QCoro::Task<std::optional<Json>> askPrompt(QPointer<CheckoutPage> page, std::shared_ptr<Api> api, QString phone,
                                           Json sale)
{
    if (!page)
        co_return std::nullopt;
    QCoro::Task<std::optional<Json>> prompting = requestDarajaPayment(page, std::move(api), phone, std::move(sale));
    std::optional<Json> paid = co_await std::move(prompting);
    backToScanning(page);
    co_return paid;
}

// This completes only when the receipt has been dealt with, so a till operation that awaits it
// does not move on while the receipt is open.
QCoro::Task<> showReceipt(QPointer<CheckoutPage> page, std::shared_ptr<Api> api, ReceiptRequest request)
{
    if (!page)
        co_return;
    QCoro::Task<> showing = openCheckoutReceipt(page, std::move(api), std::move(request));
    co_await std::move(showing);
    backToScanning(page);
}

// The names are read from the request while its products and sale are moved out of it. These are
// separate members, so the order in which the arguments are evaluated does not matter.
QCoro::Task<> showOffline(QPointer<CheckoutPage> page, std::shared_ptr<Api> api, QString userId,
                          OfflineReceiptRequest request)
{
    if (!page)
        co_return;
    QCoro::Task<> showing = showOfflineReceipt(page, std::move(api), request.branchName, request.businessName,
                                               request.cashierName, std::move(request.products),
                                               std::move(request.sale), userId);
    co_await std::move(showing);
    backToScanning(page);
}

// Runs a till operation to its end; a failure it lets through is told to the cashier.
QCoro::Task<> guarded(QPointer<CheckoutPage> page, QCoro::Task<> task)
{
    // An exception thrown inside a task is kept there and thrown again at co_await, so the await
    // itself has to stand inside the try block.
    try {
        co_await std::move(task);
    } catch (...) {
        // With the page gone there is nobody to tell, and the failure ends here. The exception
        // must be described inside the handler, where current_exception still refers to it.
        if (page)
            message(page, describe(std::current_exception()));
    }
}

// Turns a task with a yes-or-no result into the plain kind that guarded accepts. An exception
// still passes through the await, so failures are reported as usual.
QCoro::Task<> ignoreResult(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

// The colours are read from the theme once, when the button is built. The button is checkable, so
// a click flips it by itself; arrange then sets both tabs from the chosen view, which keeps
// exactly one checked even when the active tab is clicked again.
QPushButton *segment(TillIcon icon, const QString &text, QWidget *parent)
{
    const AppTheme theme = themeOf(parent);
    auto *button = new QPushButton(tillIcon(icon, theme.scheme.primary), text, parent);
    button->setAccessibleName(text);
    button->setCheckable(true);
    // The inner rgba text is complete before the outer arg call puts it in place of %3, so its own
    // %1 to %3 do not clash with those of the style sheet. An alpha of 36 out of 255 is a tint of
    // about 14 percent.
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                         " border-radius: 10px; padding: 8px 12px; font-weight: 600; }"
                                         "QPushButton:checked { background: %3; border-color: %1; }")
                              .arg(theme.scheme.primary.name(), theme.scheme.outline.name(),
                                   QStringLiteral("rgba(%1, %2, %3, 36)")
                                       .arg(theme.scheme.primary.red())
                                       .arg(theme.scheme.primary.green())
                                       .arg(theme.scheme.primary.blue())));
    return button;
}

}  // namespace

// A context without a session falls back to the shared one. The session and context are set in the
// initialiser list because hooks(), called in the body, reads both.
CheckoutPage::CheckoutPage(const PageContext &context, QWidget *parent)
    : QWidget(parent),
      m_session(context.session ? context.session : &session_provider::session()),
      m_context(context),
      m_stockHere(stockIn)
{
    setObjectName(QStringLiteral("CheckoutPage"));
    m_till = CheckoutTill::open(m_session, context.document, hooks());
    // Called when a stock map built on a worker is finished; refreshCatalogue then replaces the
    // older quantities it was showing.
    m_stockHere.setOnReady([this] { refreshCatalogue(); });

    m_stack = new QStackedLayout(this);
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_tabs = new QWidget(m_body);
    auto *tabRow = new QHBoxLayout(m_tabs);
    tabRow->setContentsMargins(12, 8, 12, 8);
    tabRow->setSpacing(6);
    m_browseTab = segment(TillIcon::Browse, QStringLiteral("Browse"), m_tabs);
    m_cartTab = segment(TillIcon::Cart, tillText::cartTab(0), m_tabs);
    tabRow->addWidget(m_browseTab, 1);
    tabRow->addWidget(m_cartTab, 1);
    column->addWidget(m_tabs);

    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_catalogue = new TillCatalogueView(m_body);
    // The catalogue takes what the sale leaves: its contents must not hold the page wider than
    // the width at which it turns into tabs, or a shrinking window could never get there.
    m_catalogue->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_cart = new TillCartPanel(m_till, m_body);
    row->addWidget(m_catalogue, 1);
    row->addWidget(m_cart);
    column->addLayout(row, 1);

    m_review = new QPushButton(m_body);
    m_review->setObjectName(QStringLiteral("review-sale"));
    m_review->setMinimumHeight(48);
    auto *reviewRow = new QHBoxLayout();
    reviewRow->setContentsMargins(12, 6, 12, 10);
    reviewRow->addWidget(m_review);
    column->addLayout(reviewRow);
    m_stack->addWidget(m_body);

    QWidget *toolbarSlot = m_cart->receiptToolbarSlot();
    // The extras need the catalogue's scan field and the cart's toolbar slot, so both panels have
    // to exist before this point.
    m_extras = new TillExtras(m_till, m_session, this, m_catalogue->scanField(),
                              [this](const QString &text, bool isError) { m_catalogue->setHint(text, isError); });
    m_extras->setBackToEntry([this] { focusEntry(); });
    // The extras' icons and the receipt buttons share one row.
    auto *toolbarRow = new QWidget(toolbarSlot);
    auto *toolbarLine = new QHBoxLayout(toolbarRow);
    toolbarLine->setContentsMargins(0, 0, 0, 0);
    toolbarLine->setSpacing(4);
    toolbarLine->addWidget(m_extras->bar());
    toolbarLine->addWidget(new ReceiptTillToolbar(m_session->api(), m_session->userId(), true, toolbarRow), 1);
    toolbarSlot->layout()->addWidget(toolbarRow);
    // The camera belongs to the scanning header, which a narrow window shows in the Browse tab.
    if (auto *header = qobject_cast<QBoxLayout *>(m_catalogue->layout()))
        header->insertWidget(1, m_extras->cameraButton());

    m_returnables = new ReturnablesTillPage(this);
    m_stack->addWidget(m_returnables);

    connect(m_browseTab, &QPushButton::clicked, this, [this] { showCart(false); });
    connect(m_cartTab, &QPushButton::clicked, this, [this] { showCart(true); });
    connect(m_review, &QPushButton::clicked, this, [this] { showCart(true); });
    // The text is stored as well as used, because redraws that have nothing to do with the search
    // filter the catalogue by it again.
    connect(m_catalogue, &TillCatalogueView::searchChanged, this, [this](const QString &text) {
        m_searchText = text;
        refreshCatalogue();
    });
    connect(m_catalogue, &TillCatalogueView::searchSubmitted, this, &CheckoutPage::addFromSearch);
    connect(m_catalogue, &TillCatalogueView::scanSubmitted, this, &CheckoutPage::scanCode);
    connect(m_catalogue, &TillCatalogueView::productChosen, this, [this](const Json &product) { m_till->add(product); });
    connect(m_cart, &TillCartPanel::returnablesRequested, this, [this] { showReturnables(true); });
    connect(m_returnables, &ReturnablesTillPage::closed, this, [this] { showReturnables(false); });
    connect(m_cart, &TillCartPanel::openShiftRequested, this, [this] { run(m_till->openShift()); });
    connect(m_cart, &TillCartPanel::applyPricesRequested, this, [this] { run(m_till->applyApprovedPrices()); });
    connect(m_cart, &TillCartPanel::editLineRequested, this, &CheckoutPage::editLine);
    connect(m_cart, &TillCartPanel::staffRequested, this, &CheckoutPage::assignStaff);
    connect(m_cart, &TillCartPanel::completeRequested, this, &CheckoutPage::completeSale);
    connect(m_cart, &TillCartPanel::inputsEdited, this, &CheckoutPage::redraw);
    connect(m_session, &Session::changed, this, &CheckoutPage::redraw);

    // The till's keys work whenever the till is the page on screen, wherever the focus is in
    // its window (a shortcut of a hidden page does not fire).
    auto *scanKey = new QShortcut(QKeySequence(Qt::Key_F2), this);
    scanKey->setContext(Qt::WindowShortcut);
    connect(scanKey, &QShortcut::activated, this, [this] {
        // The scan field belongs to the body, which is hidden while the returnables are open, so
        // the key does nothing there.
        if (showsReturnables())
            return;
        // The Browse tab has to be shown first: a field on a hidden tab cannot take the focus.
        if (!m_wide)
            showCart(false);
        // Opens the full header even in a small window, so that the scan field can be reached. The
        // next arrange sets the header by the window's width again.
        m_catalogue->setCompactHeader(false);
        m_catalogue->scanField()->setFocus(Qt::ShortcutFocusReason);
    });
    auto *completeKey = new QShortcut(QKeySequence(Qt::Key_F8), this);
    completeKey->setContext(Qt::WindowShortcut);
    connect(completeKey, &QShortcut::activated, this, &CheckoutPage::completeByKey);

    redraw();
    arrange();
}

// The till is shared and a running operation may keep it alive after the page, so it is closed
// explicitly rather than left to its last owner. The extras were built on the till and are closed
// before it. Both calls run before Qt deletes the child widgets.
CheckoutPage::~CheckoutPage()
{
    m_extras->close();
    m_till->close();
}

// No hook captures this. Each one holds a QPointer that it tests or hands to a coroutine that
// tests it, so the till may call a hook after the page is gone. The api and user id are captured
// once and stay the same for the life of this till.
CheckoutTill::Hooks CheckoutPage::hooks()
{
    QPointer<CheckoutPage> self(this);
    std::shared_ptr<Api> api = m_session->api();
    const QString userId = m_session->userId();
    CheckoutTill::Hooks hooks;
    hooks.changed = [self] {
        if (self)
            self->redraw();
    };
    hooks.message = [self](const QString &text) {
        if (self)
            message(self, text);
    };
    hooks.confirmAge = [self](QString minimumAge) { return askAge(self, std::move(minimumAge)); };
    hooks.pickStaff = [self](Json options) { return askStaff(self, std::move(options)); };
    hooks.selectSerials = [self, api](QString branch, QString product, int quantity, QString title) {
        return askSerials(self, api, std::move(branch), std::move(product), quantity, std::move(title));
    };
    hooks.requestMpesaPayment = [self, api](QString phone, Json sale) {
        return askPrompt(self, api, std::move(phone), std::move(sale));
    };
    hooks.openReceipt = [self, api](ReceiptRequest request) { return showReceipt(self, api, std::move(request)); };
    hooks.showOfflineReceipt = [self, api, userId](OfflineReceiptRequest request) {
        return showOffline(self, api, userId, std::move(request));
    };
    // The callback is copied out of the context so that it can still be called without the page.
    // It is tested before the call because calling an empty std::function throws.
    const std::function<void()> billed = m_context.onBilled;
    hooks.billed = [billed] {
        if (billed)
            billed();
    };
    return hooks;
}

// Starts an operation from a signal handler, which cannot await. QCoro tasks start at once and run
// on after their handle is dropped, so the returned task can be ignored; guarded makes sure that a
// failure is not lost with it.
void CheckoutPage::run(QCoro::Task<> task)
{
    guarded(QPointer<CheckoutPage>(this), std::move(task));
}

QWidget *CheckoutPage::receiptToolbarSlot() const
{
    return m_cart->receiptToolbarSlot();
}

bool CheckoutPage::showsReturnables() const
{
    return m_stack->currentWidget() == m_returnables;
}

void CheckoutPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void CheckoutPage::arrange()
{
    // Two different widths are measured: the page's own for the tabs and the whole window's for
    // the header. A page of 700 in a window of 900 gets tabs with a full header. The limit itself
    // counts as narrow: 750 gives tabs, 751 the two panels side by side.
    m_wide = width() > WideBodyAbove;
    m_catalogue->setCompactHeader(window()->width() < CompactWindowBelow);
    m_tabs->setVisible(!m_wide);
    if (m_wide) {
        m_catalogue->show();
        m_cart->show();
        m_cart->setFixedWidth(CartPanelWidth);
        m_cart->setBordered(true);
        m_review->hide();
        // The chosen tab is left as it was, so a window that is made narrow again returns to the
        // same view.
        return;
    }
    // setFixedWidth set both the minimum and the maximum to 420. Both must be released here, or
    // the cart would stay that wide instead of filling its tab.
    m_cart->setMinimumWidth(0);
    m_cart->setMaximumWidth(QWIDGETSIZE_MAX);
    m_cart->setBordered(false);
    m_catalogue->setVisible(!m_showCart);
    m_cart->setVisible(m_showCart);
    m_review->setVisible(!m_showCart);
    m_browseTab->setChecked(!m_showCart);
    m_cartTab->setChecked(m_showCart);
}

void CheckoutPage::showCart(bool cart)
{
    // With the wide layout this changes nothing on screen; the choice is only remembered for when
    // the page becomes narrow.
    m_showCart = cart;
    arrange();
}

void CheckoutPage::showReturnables(bool shown)
{
    // A locked till refuses to open the returnables, but closing them is allowed at any time, so
    // the cashier cannot be held on that page.
    if (shown && m_till->locked())
        return;
    if (shown) {
        // The inputs are collected at each opening, so the desk gets the shift and api of that
        // moment and not those from when the page was built.
        ReturnableDesk::Inputs inputs;
        inputs.session = m_session;
        inputs.api = m_session->api();
        inputs.role = m_context.role;
        inputs.shift = m_session->shift();
        if (m_context.describe)
            inputs.describe = m_context.describe;
        m_returnables->open(std::move(inputs));
    } else {
        m_returnables->release();
    }
    m_stack->setCurrentWidget(shown ? static_cast<QWidget *>(m_returnables) : m_body);
}

void CheckoutPage::refreshCatalogue()
{
    // While the stock of a new list is read on a worker, the quantities of the list before stay
    // on show rather than a flash of "No stock here".
    static const QHash<QString, QString> noStock;
    // A null result means that the map for this list and branch is not ready. The last finished
    // map is used then, or the empty one if none has been built yet; the ready callback set in the
    // constructor draws again later.
    const QHash<QString, QString> *stock = m_stockHere.value(m_session->stock(), m_session->branch().value_or(QString()));
    if (!stock)
        stock = m_stockHere.last() ? m_stockHere.last() : &noStock;
    const std::optional<Json> &business = m_session->selected();
    m_catalogue->setCurrency(business ? json::textAt(*business, "currency") : QString());
    m_catalogue->showProducts(m_session->products(), m_till->matchingProducts(m_searchText), *stock,
                              m_till->searchIndexing());
}

void CheckoutPage::redraw()
{
    // Hooks and session signals can still arrive when the till is no longer shown, and there is
    // nothing to draw then.
    if (!m_till->isShown())
        return;
    // The controls are read once and used for both panels, so that the cart and the catalogue
    // agree on whether the till is locked.
    const TillControls controls = m_till->controls();
    m_cart->refresh(controls);
    m_catalogue->setLocked(controls.locked);
    const CheckoutHandOver *handOver = m_till->handOver();
    // Without a hand-over an empty value is passed on, so a billing line from an earlier state
    // does not stay.
    m_catalogue->setBillingLine(handOver ? std::optional<QString>(handOver->billingLine()) : std::nullopt);
    m_cartTab->setText(tillText::cartTab(m_till->cart().size()));
    m_cartTab->setAccessibleName(m_cartTab->text());
    m_review->setText(tillText::reviewButton(m_till->cart().isEmpty(), m_till->total()));
    m_review->setAccessibleName(m_review->text());
    refreshCatalogue();
    if (m_extras)
        m_extras->refresh();
}

void CheckoutPage::scanCode(const QString &text)
{
    m_extras->scan(text);
}

void CheckoutPage::addFromSearch(const QString &text)
{
    // Blank text would otherwise fall through to adding the first product shown. A locked till or
    // a fixed cart takes no new items.
    if (text.trimmed().isEmpty() || m_till->locked() || m_till->cart().isFixed())
        return;
    // A code typed or scanned into the search adds its one product; any other text adds the
    // first product the search shows.
    const ScanOutcome outcome = m_till->scan(text);
    // A scan counts as successful only if it gives a hint that is not an error. An empty hint or
    // an error leads on to the products shown: if the text is no known code but the catalogue
    // shows two items for it, the first of them is added.
    bool added = !outcome.hint.isEmpty() && !outcome.isError;
    if (!added) {
        if (const std::optional<Json> first = m_catalogue->shownProduct(0))
            added = m_till->add(*first);
        else if (outcome.packCode)
            m_extras->scan(text);  // no product shown: the text may be a pack barcode
    }
    if (added) {
        // The field is cleared only after something was added; otherwise the text stays for the
        // cashier to correct.
        m_catalogue->searchField()->clear();
    } else if (!outcome.hint.isEmpty()) {
        m_catalogue->setHint(outcome.hint, outcome.isError);
    }
}

void CheckoutPage::editLine(const QString &productId)
{
    const CartLine *line = m_till->cart().find(productId);
    // The line may have left the cart since it was drawn, and editing may have been switched off
    // meanwhile, so both are checked at the time of the request.
    if (!line || !m_till->controls().lineEditsEnabled)
        return;
    // The cart keeps its lines when the session's product list changes, so a line can refer to a
    // product that the list no longer holds. The dialog needs the product itself, not just the
    // line.
    const std::optional<Json> product = productLookup::find(m_session->products(), productId);
    if (!product) {
        message(this, QStringLiteral("\"%1\" is no longer in the catalogue, so its line cannot be changed. "
                                     "Refresh the products or remove the line.")
                          .arg(line->name));
        return;
    }
    auto *dialog = new LineEditDialog(*product, *line, this);
    // The dialog does not block, and the cart may change while it is open. The handler therefore
    // keeps the product id and not the line pointer, and lets the till find the line again.
    connect(dialog, &QDialog::finished, this, [this, dialog, productId](int result) {
        if (result == QDialog::Accepted && dialog->changedLine())
            m_till->replaceLine(productId, *dialog->changedLine());
        dialog->deleteLater();
        focusEntry();
    });
    dialog->open();
}

void CheckoutPage::assignStaff(const QString &productId)
{
    guarded(QPointer<CheckoutPage>(this), ignoreResult(m_till->chooseServiceStaff(productId, false)));
}

void CheckoutPage::completeSale()
{
    run(completeAndStartAgain(QPointer<CheckoutPage>(this), m_till));
}

// A static function with its own handles, because the page may be destroyed while the sale is
// being completed. The shared pointer keeps the till alive until the end, and the page is tested
// before it is used again.
QCoro::Task<> CheckoutPage::completeAndStartAgain(QPointer<CheckoutPage> page, std::shared_ptr<CheckoutTill> till)
{
    QCoro::Task<> completing = till->complete(till->total());
    co_await std::move(completing);
    // An empty cart is the sign that the sale went through. If lines remain, the cashier stays
    // where they were, with the scroll position and focus untouched.
    if (!page || !till->isShown() || !till->cart().isEmpty())
        co_return;
    // The sale is recorded: the next one starts at the top of the panel, with the scan field.
    page->m_cart->scrollToTop();
    page->focusEntry();
}

void CheckoutPage::completeByKey()
{
    // The key does not pass through a button that could be disabled, so the till's permission is
    // asked for here, at the moment of the key press.
    if (!showsReturnables() && m_till->controls().completeByKeyAllowed)
        completeSale();
}

void CheckoutPage::focusEntry()
{
    // Safe to call at any time: it does nothing while the page is hidden or the returnables are
    // open.
    if (!isVisible() || showsReturnables())
        return;
    QLineEdit *scan = m_catalogue->scanField();
    // A folded header makes the scan field invisible and a lock can disable it; the search field
    // is used then. On the Cart tab the catalogue is hidden, so neither branch applies and the
    // focus stays where it is.
    if (m_catalogue->isVisible() && scan->isVisible() && scan->isEnabled())
        scan->setFocus(Qt::OtherFocusReason);
    else if (m_catalogue->isVisible())
        m_catalogue->searchField()->setFocus(Qt::OtherFocusReason);
}

void CheckoutPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window is known for certain only once the page is shown, and it changes if the page is
    // moved to another one. The filter moves along, so that an old window no longer triggers the
    // focus change. The QPointer covers a window that has been destroyed.
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    focusEntry();
}

bool CheckoutPage::eventFilter(QObject *watched, QEvent *event)
{
    // The window is active again, after a dialog or another program: back to the scan field.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowActivate)
        focusEntry();
    // The activation event is only observed and goes on to its window as usual.
    return QWidget::eventFilter(watched, event);
}
