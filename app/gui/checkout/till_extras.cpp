/*
 * Runs the actions beside the sale: customer display, camera scan, holding and resuming carts, and
 * the handling of scanned codes. Each button starts a coroutine through run(), which reports a
 * failure and returns the keyboard to the entry field. Typed and camera codes both end in scan(),
 * which shows the outcome at once or hands a pack code to a lookup that finishes later. refresh()
 * sets the buttons from the till's state and schedules a publish to the customer display; the
 * timer publishes too. The page or this object can go away during a wait, so coroutines check
 * again before using them.
 */
#include "gui/checkout/till_extras.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "base/checkout/held_carts.h"
#include "base/checkout/offline_sale.h"
#include "base/checkout/till_pack_scan.h"
#include "base/customer_display/checkout_customer_display.h"
#include "base/customer_display/public_cart.h"
#include "base/platform/platform.h"
#include "base/session/session.h"
#include "base/util/clock.h"
#include "base/util/describe.h"
#include "gui/checkout/camera_scan_page.h"
#include "gui/customer_display/customer_display_page.h"
#include "gui/checkout/till_icons.h"
#include "gui/kit/app_theme.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/choice_dialog.h"
#include "gui/kit/message_bar.h"

namespace {

// One opener shared by all TillExtras objects, returned by reference so that setBrowserOpener can
// replace it.
CustomerDisplayBridge::Opener &browserOpener()
{
    static CustomerDisplayBridge::Opener opener = [](const QUrl &address) { return QDesktopServices::openUrl(address); };
    return opener;
}

QPushButton *outlined(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty(ThemeRole::ButtonVariant, QStringLiteral("outlined"));
    button->setAccessibleName(text);
    return button;
}

// A button of the sale's toolbar row shown by its icon, with its name as tooltip and for screen
// readers: beside the receipt buttons they keep the cart's lines in view at 1280 x 720.
QPushButton *iconButton(TillIcon icon, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIcon(tillIcon(icon, themeOf(parent).scheme.primary));
    button->setIconSize(QSize(22, 22));
    button->setProperty(ThemeRole::ButtonVariant, QStringLiteral("text"));
    button->setToolTip(text);
    button->setAccessibleName(text);
    return button;
}

// The arguments are taken by value because the coroutine outlives the call that starts it. No
// value comes back when the page is already gone.
QCoro::Task<std::optional<QString>> chooseHeldCart(QPointer<QWidget> page, Json list)
{
    if (!page)
        co_return std::nullopt;
    Json choices = Json::array();
    // The dialog gets only an id and a display name for each cart; a record without an id gets a
    // null one.
    for (const Json &record : list)
        choices.push_back(Json{{"id", record.value("id", Json())},
                               {"name", json::toStd(HeldCartAction::optionText(record))}});
    QCoro::Task<std::optional<QString>> choosing =
        chooseFromList(page, QStringLiteral("Held carts on this device"), std::move(choices));
    co_return co_await std::move(choosing);
}

// Runs one of the row's actions to its end; a failure is told to the cashier, and then the
// keyboard goes back to where the next input goes.
QCoro::Task<> runToEnd(QPointer<QWidget> page, QCoro::Task<> task, std::function<void()> backToEntry)
{
    try {
        // Exceptions have to end here: run() does not await this coroutine, so nobody further out
        // would see them.
        co_await std::move(task);
    } catch (...) {
        if (page)
            message(page, describe(std::current_exception()));
    }
    // Reached after success and failure alike. The callback may be unset, and calling an empty
    // std::function would throw.
    if (page && backToEntry)
        backToEntry();
}

}  // namespace

// An empty opener restores the default. Existing objects follow the change too, as their display
// looks the opener up at each call.
void TillExtras::setBrowserOpener(CustomerDisplayBridge::Opener opener)
{
    browserOpener() = opener ? std::move(opener)
                             : [](const QUrl &address) { return QDesktopServices::openUrl(address); };
}

// The page is the parent and deletes this object; the customer display is in turn a child of this
// object.
TillExtras::TillExtras(std::shared_ptr<CheckoutTill> till, Session *session, QWidget *page, QLineEdit *scanField,
                       std::function<void(const QString &, bool)> showHint)
    : QObject(page),
      m_till(std::move(till)),
      m_session(session),
      m_page(page),
      m_scanField(scanField),
      m_showHint(std::move(showHint)),
      m_packScan(std::make_shared<TillPackScan>()),
      m_customerDisplay(new CheckoutCustomerDisplay([](const QUrl &address) { return browserOpener()(address); }, this)),
      m_timer(Clock::instance().createTimer())
{
    m_bar = new QWidget(page);
    m_bar->setObjectName(QStringLiteral("till-extras"));
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_display = iconButton(TillIcon::CustomerDisplay, QStringLiteral("Customer display"), m_bar);
    m_camera = outlined(QStringLiteral("Scan barcode / QR"), m_bar);
    m_hold = iconButton(TillIcon::HoldCart, QStringLiteral("Hold cart"), m_bar);
    m_resume = iconButton(TillIcon::ResumeCart, QStringLiteral("Resume cart"), m_bar);
    row->addWidget(m_display);
    row->addWidget(m_camera);
    row->addWidget(m_hold);
    row->addWidget(m_resume);
    connect(m_display, &QPushButton::clicked, this, [this] { run(openCustomerDisplay()); });
    connect(m_camera, &QPushButton::clicked, this, [this] { run(scanWithCamera()); });
    connect(m_hold, &QPushButton::clicked, this, [this] { run(heldCartAction(false)); });
    connect(m_resume, &QPushButton::clicked, this, [this] { run(heldCartAction(true)); });
    connect(m_timer.get(), &ClockTimer::timeout, this, &TillExtras::publish);
    // The camera button follows the window's width.
    page->installEventFilter(this);
    m_timer->start(std::chrono::milliseconds(PublishEveryMilliseconds), true);
}

TillExtras::~TillExtras()
{
    close();
}

// Stops the timer first, so that it does not publish to a display that has been closed. The
// destructor calls this as well, so a second run must do no harm.
void TillExtras::close()
{
    if (m_timer)
        m_timer->stop();
    m_customerDisplay->close();
}

bool TillExtras::eventFilter(QObject *watched, QEvent *event)
{
    // Only reacts to the event and passes it on, so the page still handles its own resize.
    if (watched == m_page && event->type() == QEvent::Resize)
        refresh();
    return QObject::eventFilter(watched, event);
}

// A QCoro task starts when it is called, so the action has already run to its first wait on
// arrival here. Dropping the task returned by runToEnd does not cancel it; the coroutine carries
// on alone.
void TillExtras::run(QCoro::Task<> task)
{
    runToEnd(m_page, std::move(task), m_backToEntry);
}

void TillExtras::refresh()
{
    const bool locked = m_till->locked();
    const bool walkIn = !m_till->handOver();
    // Measured on the window, not the page. Without a page this is false, and the camera button
    // stays hidden.
    const bool compact = m_page && m_page->window() && m_page->window()->width() < CompactWindowBelow;
    m_camera->setVisible(walkIn && compact);
    m_camera->setEnabled(!locked);
    m_hold->setVisible(walkIn);
    m_resume->setVisible(walkIn);
    // Hold and resume exclude each other: with three lines in an unlocked cart only hold is
    // enabled, with none only resume, so a held cart is not resumed over a sale in progress.
    m_hold->setEnabled(!locked && !m_till->cart().isEmpty());
    m_resume->setEnabled(!locked && m_till->cart().isEmpty());
    // Several refreshes before the event loop runs again, as when a cart change and a resize
    // coincide, lead to a single publish.
    if (!m_publishScheduled) {
        m_publishScheduled = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before publishing, so a refresh caused by the publish can schedule the next
            // one.
            m_publishScheduled = false;
            publish();
        });
    }
}

void TillExtras::publish()
{
    if (!m_till->isShown() || !m_session)
        return;
    // Without a selected business the cart is still published, with KES as currency and an empty
    // name.
    const std::optional<Json> &selected = m_session->selected();
    const QString currency = selected ? json::textAt(*selected, "currency") : QString();
    const QString branch = offlineSale::branchName(m_session->branches(), m_session->branch());
    m_customerDisplay->publish(publicCart(branch, currency.isEmpty() ? QStringLiteral("KES") : currency, m_till->cart(),
                                          selected ? json::textAt(*selected, "name") : QString()));
}

QCoro::Task<> TillExtras::openCustomerDisplay()
{
    // Publishes first, so the display opens with the current cart instead of waiting for the next
    // timer tick.
    publish();
    QPointer<QWidget> page = m_page;
    if (!page)
        co_return;
    // A narrow window skips the browser. A wide one falls through to the page inside the app when
    // the browser could not be opened.
    if (page->window()->width() >= WideDisplayFrom && m_customerDisplay->openInBrowser())
        co_return;
    if (!m_till->isShown())
        co_return;
    auto *view = new CustomerDisplayPage(m_customerDisplay, page);
    // The view deletes itself on closing, so it must not be touched after the wait below.
    view->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> showing = view->run();
    co_await std::move(showing);
}

QCoro::Task<> TillExtras::heldCartAction(bool resume)
{
    QPointer<QWidget> page = m_page;
    SecureStore &store = platform::secureStore();
    // The chooser captures the guarded page pointer and not this object, so it can still be called
    // if this object is gone by then.
    QCoro::Task<> acting = HeldCartAction::run(m_till, store, resume, [page](Json list) {
        return chooseHeldCart(page, std::move(list));
    });
    co_await std::move(acting);
}

void TillExtras::scan(const QString &text)
{
    const ScanOutcome outcome = m_till->scan(text);
    // A pack code has no result yet; scanPack shows the hint and clears the field once the lookup
    // ends.
    if (outcome.packCode) {
        run(scanPack(*outcome.packCode));
        return;
    }
    // No hint means there is nothing to report, and the field keeps its text and focus.
    if (outcome.hint.isEmpty())
        return;
    showOutcome(outcome);
    if (m_scanField) {
        // An emptied, focused field is ready for the next code; text left in it would run together
        // with what the scanner types next.
        m_scanField->clear();
        m_scanField->setFocus(Qt::OtherFocusReason);
    }
}

QCoro::Task<> TillExtras::scanPack(QString code)
{
    if (m_packScan->inFlight())
        co_return;  // the text stays in the field until the running lookup clears it
    QPointer<TillExtras> self(this);
    // A local share keeps the lookup's state alive even if this object is deleted during the wait.
    std::shared_ptr<TillPackScan> packScan = m_packScan;
    QCoro::Task<std::optional<ScanOutcome>> resolving = packScan->resolve(m_till, std::move(code));
    const std::optional<ScanOutcome> outcome = co_await std::move(resolving);
    // The order matters: m_till is a member and may be read only once self is known to be alive.
    if (!self || !m_till->isShown())
        co_return;
    if (outcome)
        showOutcome(*outcome);
    // Also done when the lookup gave no outcome, so the old code does not stay in the field.
    if (m_scanField) {
        m_scanField->clear();
        m_scanField->setFocus(Qt::OtherFocusReason);
    }
}

QCoro::Task<> TillExtras::scanWithCamera()
{
    if (m_till->locked() || m_till->handOver() || !m_page)
        co_return;
    QPointer<TillExtras> self(this);
    if (m_scanField)
        m_scanField->clearFocus();
    // The leading :: picks the free function; without it the name would mean this method.
    QCoro::Task<std::optional<QString>> scanning = ::scanWithCamera(m_page);
    const std::optional<QString> code = co_await std::move(scanning);
    // No code means the camera page gave none, and the cart stays as it was.
    if (!self || !code || !m_till->isShown())
        co_return;
    // Takes the same path as a typed code. A pack code starts a run() of its own, so this action
    // can end and return the focus while the lookup is still going.
    scan(*code);
}

void TillExtras::showOutcome(const ScanOutcome &outcome)
{
    if (m_showHint)
        m_showHint(outcome.hint, outcome.isError);
}
