#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "base/util/compact_list.h"
#include "base/util/json.h"

class QLabel;
class QLineEdit;
class QToolButton;
class CheckoutCatalogue;

// The catalogue side of the till: the scan field with its status line, the product search and
// the picker with the products it finds (CheckoutCatalogue), each with its picture, price and
// stock in the till's branch. A tap on a product adds it to the cart.
class TillCatalogueView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kScanHint =
        "Click here, then scan. Set your scanner to send Enter after each code.";

    explicit TillCatalogueView(QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QLineEdit *scanField() const { return m_scan; }
    QString hintText() const;
    // The names of the products the picker shows, in order.
    QStringList shownNames() const;
    // The product shown at a position, for the keyboard's "add the first match".
    std::optional<Json> shownProduct(int position) const;
    // The position of the product that has the keyboard focus, or -1.
    int focusedRow() const;

    void setBillingLine(const std::optional<QString> &text);
    void setHint(const QString &text, bool isError);
    void setLocked(bool locked);
    // The business currency the picker's prices are shown in ("KES" when it has none).
    void setCurrency(const QString &currency);
    CheckoutCatalogue *picker() const { return m_picker; }
    // Below 750 pixels of window width the scan panel folds into a section that opens on demand.
    void setCompactHeader(bool compact);
    // Draws the products at these indexes of the list; stock maps a product id to its quantity
    // text in the till's branch. While indexing, the search of a new catalogue is being prepared.
    void showProducts(const CompactList &products, const std::vector<qsizetype> &matches,
                      const QHash<QString, QString> &stock, bool indexing = false);

Q_SIGNALS:
    void searchChanged(const QString &text);
    void searchSubmitted(const QString &text);
    void scanSubmitted(const QString &text);
    void productChosen(const Json &product);

protected:
    // Down in the search moves into the products (the picker moves between them, adds the one
    // in focus on Enter and hands the focus back on Escape).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:

    QLabel *m_billing = nullptr;
    QToolButton *m_scanToggle = nullptr;
    QWidget *m_scanPanel = nullptr;
    QLineEdit *m_scan = nullptr;
    QToolButton *m_scanAdd = nullptr;
    QLabel *m_hint = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_summary = nullptr;
    CheckoutCatalogue *m_picker = nullptr;
    QString m_currency = QStringLiteral("KES");
    bool m_compact = false;
    bool m_hintIsError = false;
};
