#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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

// The create dialog of the service desk without its widgets: it books an appointment or opens a
// job card (also one made from a booking). It reads the branches that allow the mode's module,
// the customers, the catalogue and the staff of the chosen branch, and posts one request. The
// body is built afresh from the inputs on every "Save" under the same client identifier, so a
// failed save leaves every input editable.
class WorkflowCreateForm : public std::enable_shared_from_this<WorkflowCreateForm> {
public:
    enum class Mode { Appointment, JobCard };

    // One ticked catalogue item, with the texts as typed.
    struct Item {
        QString product;
        QString quantity;
        QString unitPrice;
    };

    static constexpr const char *MissingChoicesText = "Choose the branch, customer and assigned staff.";
    static constexpr const char *AppointmentCheckText =
        "Choose a service, appointment time and duration of 1–1440 minutes.";
    static constexpr const char *JobCardCheckText =
        "Enter a job title and select at least one billable item.";
    static constexpr const char *BranchClosedText =
        "Job cards are not available at this booking’s branch. Ask the owner to review branch "
        "settings.";
    static constexpr const char *BookingGoneText =
        "The booked service or staff is no longer available. Ask your administrator to review "
        "this booking.";
    static constexpr const char *NoBranchText =
        "No assigned branch currently allows this workflow. Contact the owner.";

    // The job workflows in the order offered, each with its detail fields in order.
    static const QList<std::pair<QString, QStringList>> &workflows();
    static QStringList detailFields(const QString &workflow);
    static QString label(const QString &key);  // "_" read as a space

    static std::shared_ptr<WorkflowCreateForm>
    open(std::shared_ptr<Api> api, Mode mode, std::optional<Json> booking, std::function<void()> changed,
         Session *session = nullptr);
    // The dialog closed: replies still on their way are not applied (a save still completes).
    void close() { m_scope.close(); }

    Mode mode() const { return m_mode; }
    bool loading() const { return m_loading; }
    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    bool saving() const { return m_write->saving(); }
    // A save was sent to the platform at least once: its outcome may be a new record.
    bool sent() const { return m_sent; }
    const std::optional<QString> &error() const { return m_write->error(); }
    const QString &clientId() const { return m_write->clientId(); }

    const Json &branches() const { return m_branches; }
    const CompactList &customers() const { return m_customers; }
    // The products that are not archived.
    const CompactList &products() const { return m_products; }
    // One offered product as Json; null when it is not offered.
    Json product(const QString &id) const;
    // The products that can be booked (appointment mode's "Service").
    Json services() const;
    const Json &staffOptions() const { return m_staff; }

    const std::optional<QString> &branch() const { return m_branch; }
    const std::optional<QString> &customer() const { return m_customer; }
    const std::optional<QString> &staff() const { return m_staffId; }
    const std::optional<QString> &service() const { return m_service; }
    const std::optional<QDateTime> &time() const { return m_time; }
    const QString &workflow() const { return m_workflow; }
    const QString &title() const { return m_title; }
    const QString &instructions() const { return m_instructions; }
    const QString &duration() const { return m_duration; }
    QString detail(const QString &field) const { return m_details.value(field); }
    const QList<Item> &items() const { return m_items; }
    bool ticked(const QString &product) const;
    // The time button's text: the chosen local time, or what it asks for.
    QString timeText() const;

    QCoro::Task<> load();
    // Chooses the branch at once (the staff choice and options go) and reads its staff; a reply
    // for a branch no longer chosen is dropped.
    QCoro::Task<> chooseBranch(std::optional<QString> branch);
    void chooseCustomer(std::optional<QString> customer) { m_customer = std::move(customer); }
    void chooseStaff(std::optional<QString> staff) { m_staffId = std::move(staff); }
    void chooseService(std::optional<QString> service) { m_service = std::move(service); }
    void chooseWorkflow(const QString &workflow) { m_workflow = workflow; }
    // A local date and time; seconds are dropped.
    void chooseTime(const QDateTime &local);
    void setTitle(const QString &text) { m_title = text; }
    void setInstructions(const QString &text) { m_instructions = text; }
    void setDuration(const QString &text) { m_duration = text; }
    // Shared by every workflow that names the field, so switching keeps what was typed.
    void setDetail(const QString &field, const QString &text) { m_details.insert(field, text); }
    // Ticking adds the product at quantity "1" and its selling price, at the end; unticking
    // drops it with what was typed.
    void tick(const QString &product, bool ticked);
    void setItemQuantity(const QString &product, const QString &text);
    void setItemPrice(const QString &product, const QString &text);

    // The time picker's bounds: from 24 hours before now to 730 days after.
    static QDate firstDate(const QDateTime &now) { return now.addSecs(-24 * 3600).date(); }
    static QDate lastDate(const QDateTime &now) { return now.addDays(730).date(); }

    // The body of "Save" for the inputs as they stand; throws the form's check text.
    Json body() const;
    // "Save": true when the platform accepted the record.
    QCoro::Task<bool> save();

private:
    WorkflowCreateForm(std::shared_ptr<Api> api, Mode mode, std::optional<Json> booking, std::function<void()> changed,
                       Session *session);
    void changed() const;
    void fail(QString error);

    DeskScope m_scope;
    Mode m_mode;
    std::optional<Json> m_booking;
    std::function<void()> m_changed;
    std::shared_ptr<DeskWrite> m_write;
    bool m_loading = true;
    bool m_sent = false;

    Json m_branches = Json::array();
    CompactList m_customers;
    CompactList m_products;
    Json m_services = Json::array();
    Json m_staff = Json::array();
    std::optional<QString> m_branch;
    std::optional<QString> m_customer;
    std::optional<QString> m_staffId;
    std::optional<QString> m_service;
    std::optional<QDateTime> m_time;
    QString m_workflow = QStringLiteral("service");
    QString m_title;
    QString m_instructions;
    QString m_duration = QStringLiteral("60");
    QHash<QString, QString> m_details;
    QList<Item> m_items;
};
