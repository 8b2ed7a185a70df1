#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/desk_kit/desk_scope.h"
#include "base/desk_kit/desk_write.h"
#include "base/util/json.h"

class Api;
class Session;

// "Register a sold serial number" without its widgets: find the serial-tracked items sold on a
// receipt, pick one, and register its serial with coverage days and terms. The request is frozen
// at the first "Register coverage" and resent unchanged until the dialog closes.
class WarrantyRegistrationForm : public std::enable_shared_from_this<WarrantyRegistrationForm> {
public:
    static constexpr const char *ExplanationText =
        "Coverage starts on the original sale date. This register records the "
        "sold serial and agreed terms; it does not add stock or take payment.";
    static constexpr const char *CheckText =
        "Select an item, enter its serial, valid days and coverage terms.";
    static constexpr const char *NoGoodsText = "No eligible goods found for that receipt.";
    static constexpr const char *RetryLine = "Retry sends the same registration.";

    static std::shared_ptr<WarrantyRegistrationForm>
    open(std::shared_ptr<Api> api, std::function<void()> changed, Session *session = nullptr);
    void close() { m_scope.close(); }

    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    // A search or the registration is running.
    bool saving() const { return m_searching || m_write->saving(); }
    // Inputs are enabled only while not saving and before a request is frozen.
    bool locked() const { return m_searching || m_write->locked(); }
    QString buttonText() const { return m_searching ? QStringLiteral("Saving…") : m_write->buttonText(); }
    const std::optional<QString> &error() const { return m_write->error(); }
    const Json &options() const { return m_options; }
    const std::optional<qint64> &saleLine() const { return m_saleLine; }

    // "description · quantity · branch_name".
    static QString optionLabel(const Json &option);

    void setReceipt(const QString &text) { m_receipt = text; }
    void chooseSaleLine(std::optional<qint64> line) { m_saleLine = line; }
    void setSerial(const QString &text) { m_serial = text; }
    void setDays(const QString &text) { m_days = text; }
    void setTerms(const QString &text) { m_terms = text; }
    const QString &days() const { return m_days; }

    QCoro::Task<> findSoldItems();
    Json body() const;
    QCoro::Task<bool> save();

private:
    WarrantyRegistrationForm(std::shared_ptr<Api> api, std::function<void()> changed, Session *session);
    void changed() const;

    DeskScope m_scope;
    std::function<void()> m_changed;
    std::shared_ptr<DeskWrite> m_write;
    bool m_searching = false;
    Json m_options = Json::array();
    std::optional<qint64> m_saleLine;
    QString m_receipt;
    QString m_serial;
    QString m_days = QStringLiteral("365");
    QString m_terms;
};
