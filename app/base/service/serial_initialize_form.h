#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/desk_kit/desk_scope.h"
#include "base/desk_kit/desk_write.h"
#include "base/util/compact_list.h"
#include "base/util/json.h"

class Api;
class Session;

// "Initialize existing stock serials" without its widgets: an administrator picks a product, the
// platform tells the stock held per branch, and one serial per line is typed for every unit.
// The request is frozen at the first "Enable exact serial tracking"; counts and duplicates are
// the platform's to check.
class SerialInitializeForm : public std::enable_shared_from_this<SerialInitializeForm> {
public:
    static constexpr const char *ExplanationText =
        "Enter one serial per line for every unit currently in every branch. Counts must match exactly. This "
        "enables tracking without changing quantity or buying cost. It cannot be switched off afterwards.";
    static constexpr const char *NoStockText =
        "No existing stock. Enable tracking now, then receive purchases with serials.";
    static constexpr const char *RetryLine = "Close and reopen to edit, or retry this same request.";

    // candidates: the products that may be switched to tracking, in the order listed.
    static std::shared_ptr<SerialInitializeForm> open(std::shared_ptr<Api> api, CompactList candidates,
                                                      std::function<void()> changed,
                                                      Session *session = nullptr);
    void close() { m_scope.close(); }

    // The products of the catalogue that are goods, not archived and not yet serial-tracked.
    static CompactList candidatesOf(const CompactList &products);
    // "display_name (sku)", or the name when there is no display name.
    static QString candidateLabel(const CompactRecord &product);
    static QString candidateLabel(const Json &product);

    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    const CompactList &candidates() const { return m_candidates; }
    const std::optional<QString> &product() const { return m_product; }
    const Json &balances() const { return m_balances; }
    // A product's balances are being read, or the request is being sent.
    bool saving() const { return m_choosing || m_write->saving(); }
    bool locked() const { return m_choosing || m_write->locked(); }
    const std::optional<QString> &error() const { return m_write->error(); }
    QString buttonText() const { return m_choosing ? QStringLiteral("Saving…") : m_write->buttonText(); }
    bool canEnable() const { return !saving() && m_product.has_value(); }
    QString serials(const QString &branch) const { return m_serials.value(branch); }
    void setSerials(const QString &branch, const QString &text) { m_serials.insert(branch, text); }

    // Reads the product's balances; the product and its fields change only when they arrive.
    QCoro::Task<> choose(QString product);
    Json body() const;
    QCoro::Task<bool> enable();

private:
    SerialInitializeForm(std::shared_ptr<Api> api, CompactList candidates, std::function<void()> changed,
                         Session *session);
    void changed() const;

    DeskScope m_scope;
    CompactList m_candidates;
    std::function<void()> m_changed;
    std::shared_ptr<DeskWrite> m_write;
    bool m_choosing = false;
    std::optional<QString> m_product;
    Json m_balances = Json::array();
    QHash<QString, QString> m_serials;  // branch id -> the typed lines
};
