#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/desk_kit/desk_scope.h"
#include "base/desk_kit/desk_write.h"
#include "base/session/branch_access.h"
#include "base/util/compact_list.h"
#include "base/util/json.h"

class Api;
class Session;

// The quotation create dialog without its widgets: branch, customer, validity date, up to 100
// quoted lines and terms, posted once as a frozen request; every retry resends it unchanged with
// the same id until the dialog closes. The platform computes references, taxes and totals and
// checks the quoted prices; the dialog sends the typed text as it is.
class QuotationCreateForm : public std::enable_shared_from_this<QuotationCreateForm> {
public:
    struct Line {
        std::optional<QString> product;
        QString quantity = QStringLiteral("1");
        QString unitPrice;
    };

    static constexpr int MaximumLines = 100;
    static constexpr const char *CheckText = "Choose a branch, customer and every quoted item.";
    static constexpr const char *RetryLine = "Retry preserves the quote; close and reopen to change it.";
    static constexpr const char *ExplanationText =
        "A quotation does not reserve stock or collect a deposit. Use base quantities; serialized units need "
        "direct "
        "checkout. The complete accepted quote converts once. Reissue a new quote if its item list changes.";

    // access: the desk's branch rules when the dialog opens (empty before its first load).
    static std::shared_ptr<QuotationCreateForm> open(std::shared_ptr<Api> api, BranchAccess access,
                                                     std::function<void()> changed,
                                                     Session *session = nullptr);
    void close() { m_scope.close(); }

    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    bool loading() const { return m_loading; }
    bool sending() const { return m_write->saving(); }
    // Inputs are locked while sending and once a request is frozen.
    bool locked() const { return m_write->locked(); }
    const std::optional<QString> &error() const { return m_write->error(); }

    const Json &branches() const { return m_branches; }
    const CompactList &customers() const { return m_customers; }
    // The products that are neither archived nor serial-tracked.
    const CompactList &products() const { return m_products; }
    const std::optional<QString> &branch() const { return m_branch; }
    const std::optional<QString> &customer() const { return m_customer; }
    const QDateTime &validThrough() const { return m_validThrough; }
    const QList<Line> &lines() const { return m_lines; }
    const QString &terms() const { return m_terms; }
    bool canAddLine() const { return !locked() && m_lines.size() < MaximumLines; }
    bool canRemoveLines() const { return !locked() && m_lines.size() > 1; }

    // The date picker: today to today plus 366 days.
    static QDate firstDate(const QDate &today) { return today; }
    static QDate lastDate(const QDate &today) { return today.addDays(366); }

    QCoro::Task<> load();
    void chooseBranch(std::optional<QString> branch) { m_branch = std::move(branch); }
    void chooseCustomer(std::optional<QString> customer) { m_customer = std::move(customer); }
    // A picked day, at midnight local time.
    void chooseDate(const QDate &day);
    // The product of a line, with its selling price in place of whatever price had been typed.
    void chooseProduct(int line, const QString &product);
    void setQuantity(int line, const QString &text);
    void setUnitPrice(int line, const QString &text);
    void addLine();
    void removeLine(int line);
    void setTerms(const QString &text) { m_terms = text; }

    Json body() const;
    QCoro::Task<bool> save();

private:
    QuotationCreateForm(std::shared_ptr<Api> api, BranchAccess access, std::function<void()> changed,
                        Session *session);
    void changed() const;

    DeskScope m_scope;
    BranchAccess m_access;
    std::function<void()> m_changed;
    std::shared_ptr<DeskWrite> m_write;
    bool m_loading = true;
    Json m_branches = Json::array();
    CompactList m_customers;
    CompactList m_products;
    std::optional<QString> m_branch;
    std::optional<QString> m_customer;
    QDateTime m_validThrough;
    QList<Line> m_lines{Line()};
    QString m_terms;
};
