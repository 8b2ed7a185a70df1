#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "base/checkout/checkout_till.h"
#include "base/checkout/worker_built.h"
#include "gui/shell/page_context.h"

class QPushButton;
class QStackedLayout;
class ReturnablesTillPage;
class TillCartPanel;
class TillCatalogueView;
class TillExtras;

// The till: the catalogue with scanning and search beside the sale. It opens a CheckoutTill on
// the Session and draws it; the dialogs, messages and receipts the till asks for are shown here.
// A page body wider than 750 pixels shows the catalogue and the sale side by side; a narrower
// one shows them as "Browse" and "Cart" tabs. F2 goes to the scan field and F8 completes the
// sale (never while the till is locked), whenever the till is the page on screen; the focus
// returns to the scan field whenever the till is shown again.
class CheckoutPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int WideBodyAbove = 750;
    static constexpr int CompactWindowBelow = 750;
    static constexpr int CartPanelWidth = 420;

    explicit CheckoutPage(const PageContext &context, QWidget *parent = nullptr);
    ~CheckoutPage() override;

    CheckoutTill &till() const { return *m_till; }
    TillCatalogueView *catalogue() const { return m_catalogue; }
    TillCartPanel *cartPanel() const { return m_cart; }
    ReturnablesTillPage *returnablesPage() const { return m_returnables; }
    // Where the receipt toolbar goes.
    QWidget *receiptToolbarSlot() const;
    bool isWide() const { return m_wide; }
    bool showsCart() const { return m_showCart; }
    bool showsReturnables() const;
    QPushButton *browseTab() const { return m_browseTab; }
    QPushButton *cartTab() const { return m_cartTab; }
    QPushButton *reviewButton() const { return m_review; }
    TillExtras *extras() const { return m_extras; }

    // Puts the keyboard focus where the next input goes: the scan field, or the search while
    // the scan field is locked or folded away.
    void focusEntry();

public Q_SLOTS:
    void redraw();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CheckoutTill::Hooks hooks();
    void arrange();
    void refreshCatalogue();
    void showCart(bool cart);
    void addFromSearch(const QString &text);
    void scanCode(const QString &text);
    void editLine(const QString &productId);
    void assignStaff(const QString &productId);
    void completeSale();
    static QCoro::Task<> completeAndStartAgain(QPointer<CheckoutPage> page, std::shared_ptr<CheckoutTill> till);
    void completeByKey();
    void showReturnables(bool shown);
    void run(QCoro::Task<> task);

    Session *m_session = nullptr;
    PageContext m_context;
    std::shared_ptr<CheckoutTill> m_till;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_tabs = nullptr;
    QPushButton *m_browseTab = nullptr;
    QPushButton *m_cartTab = nullptr;
    TillCatalogueView *m_catalogue = nullptr;
    TillCartPanel *m_cart = nullptr;
    QPushButton *m_review = nullptr;
    ReturnablesTillPage *m_returnables = nullptr;
    TillExtras *m_extras = nullptr;
    QPointer<QWidget> m_watchedWindow;
    bool m_wide = true;
    bool m_showCart = false;
    QString m_searchText;
    // The quantity text of each product's stock row in the till's branch, for the catalogue,
    // read again (on a worker for a big list) only when the stock list or the branch changes.
    WorkerBuilt<QHash<QString, QString>> m_stockHere;
};
