#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "base/util/json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ProductRow;

// The catalogue side of the till: the scan field with its status line, the product search and
// the products it finds, each with its picture, price and stock in the till's branch. A tap on
// a product adds it to the cart. Only the first ShownLimit products are drawn: the list is a
// picker, and typing narrows it.
class TillCatalogueView : public QWidget {
    Q_OBJECT
public:
    static constexpr int ShownLimit = 60;
    static constexpr const char *kScanHint =
        "Click here, then scan. Set your scanner to send Enter after each code.";

    explicit TillCatalogueView(QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QLineEdit *scanField() const { return m_scan; }
    QString hintText() const;
    // The names of the products drawn, in order.
    QStringList shownNames() const;
    // The product drawn at a position, for the keyboard's "add the first match".
    std::optional<Json> shownProduct(int position) const;

    void setBillingLine(const std::optional<QString> &text);
    void setHint(const QString &text, bool isError);
    void setLocked(bool locked);
    // Below 750 pixels of window width the scan panel folds into a section that opens on demand.
    void setCompactHeader(bool compact);
    // Draws the products at these indexes of the list; stock maps a product id to its quantity
    // text in the till's branch.
    void showProducts(const Json &products, const std::vector<qsizetype> &matches,
                      const QHash<QString, QString> &stock);

Q_SIGNALS:
    void searchChanged(const QString &text);
    void searchSubmitted(const QString &text);
    void scanSubmitted(const QString &text);
    void productChosen(const Json &product);

private:
    ProductRow *row(int position);

    QLabel *m_billing = nullptr;
    QToolButton *m_scanToggle = nullptr;
    QWidget *m_scanPanel = nullptr;
    QLineEdit *m_scan = nullptr;
    QToolButton *m_scanAdd = nullptr;
    QLabel *m_hint = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_summary = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<ProductRow *> m_pool;
    int m_shown = 0;
    bool m_compact = false;
    bool m_hintIsError = false;
};
