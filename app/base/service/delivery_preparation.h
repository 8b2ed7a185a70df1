#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/desk_kit/desk_scope.h"
#include "base/desk_kit/desk_write.h"
#include "base/session/branch_access.h"
#include "base/util/json.h"

class Api;
class Session;

// "Prepare sale for delivery" without its widgets: a recorded sale of a branch that runs
// delivery, its delivery staff, the recipient and the address, posted once as a frozen request.
class DeliveryPreparation : public std::enable_shared_from_this<DeliveryPreparation> {
public:
    // A sale the form offers, with the text its drop-down shows.
    struct SaleChoice {
        QString id;
        QString label;  // the receipt reference, or the sale's id without one
        QString branch;
    };

    static constexpr const char *ExplanationText =
        "Record the sale in Checkout first. This delivery record moves "
        "custody only; it does not charge or deduct stock again.";
    static constexpr const char *CheckText = "Choose sale and assigned delivery staff.";

    // The sales of branches where "distribution" is on, in the order listed. Made for lists of
    // tens of thousands of sales: one pass, reading only what the drop-down shows.
    static std::vector<SaleChoice> offeredSales(const Json &sales, const BranchAccess &access);

    static std::shared_ptr<DeliveryPreparation> open(std::shared_ptr<Api> api, std::vector<SaleChoice> sales,
                                                     std::function<void()> changed,
                                                     Session *session = nullptr);
    void close() { m_scope.close(); }

    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    const std::vector<SaleChoice> &sales() const { return m_sales; }
    const std::optional<QString> &sale() const { return m_sale; }
    const std::optional<QString> &staff() const { return m_staff; }
    const Json &staffOptions() const { return m_staffOptions; }
    bool staffLoading() const { return m_staffLoading; }
    // The preparation's own error (a failed staff read), apart from the form's error line.
    const std::optional<QString> &staffError() const { return m_staffError; }

    // A new sale: the staff choice and list go, and the staff of the sale's branch are read. A
    // reply for a sale no longer chosen is dropped.
    QCoro::Task<> chooseSale(QString sale);
    void chooseStaff(std::optional<QString> staff) { m_staff = std::move(staff); }
    void setRecipient(const QString &text) { m_recipient = text; }
    void setContact(const QString &text) { m_contact = text; }
    void setAddress(const QString &text) { m_address = text; }

    Json body() const;
    QCoro::Task<bool> save();

private:
    DeliveryPreparation(std::shared_ptr<Api> api, std::vector<SaleChoice> sales,
                        std::function<void()> changed, Session *session);
    void changed() const;

    DeskScope m_scope;
    std::vector<SaleChoice> m_sales;
    std::function<void()> m_changed;
    std::shared_ptr<DeskWrite> m_write;
    std::optional<QString> m_sale;
    std::optional<QString> m_staff;
    Json m_staffOptions = Json::array();
    bool m_staffLoading = false;
    std::optional<QString> m_staffError;
    QString m_recipient;
    QString m_contact;
    QString m_address;
};
