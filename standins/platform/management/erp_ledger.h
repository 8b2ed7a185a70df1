#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "platform/management/finance_figures.h"

// The business's operational ledger once activated: a fixed chart of accounts, the settings
// record ("erp_settings"), supplier bills and their payments, salary profiles, attendance,
// payroll and reviewed journal entries, each a record kind of its own. Postings are derived
// from those documents and from the till's sales, refunds and approved expenses since the
// ledger's first day, so every balance follows from records the platform already holds.
class ErpLedger {
public:
    static constexpr const char *Settings = "erp_settings";
    static constexpr const char *Bills = "erp_bills";
    static constexpr const char *BillPayments = "erp_bill_payments";
    static constexpr const char *Staff = "erp_staff";
    static constexpr const char *Attendance = "erp_attendance";
    static constexpr const char *Payroll = "erp_payroll";
    static constexpr const char *Journals = "erp_journals";

    struct Account {
        const char *code;
        const char *name;
        const char *type;
    };
    static const QList<Account> &chart();
    static bool isAccount(const QString &code);
    // The ledger account a payment method settles through ("cash" -> 1000, ...).
    static QString paymentAccount(const QString &method);

    struct Line {
        QString account;
        qint64 debit = 0;
        qint64 credit = 0;
    };
    struct Posting {
        QDate postedOn;
        QString description;
        QString reference;
        QList<Line> lines;
        bool document = true;  // shown among the journals (the till's daily totals are not)
    };

    ErpLedger(const ManagementContext &context, SaleFacts &facts, const FinanceFigures &figures)
        : m_context(context), m_facts(facts), m_figures(figures) {}

    // The settings record; nothing before activation.
    std::optional<Json> settings(const QString &business) const;
    QDate startsOn(const QString &business) const;
    Json settingsReply(const QString &business) const;

    QList<Posting> postings(const QString &business) const;
    // Debit minus credit per account code.
    QHash<QString, qint64> balances(const QList<Posting> &postings) const;
    Json overview(const QString &business) const;
    Json trialBalance(const QString &business) const;

private:
    static Json trialRows(const QHash<QString, qint64> &balance);
    void addSales(const QString &business, const QDate &from, QList<Posting> &out) const;

    const ManagementContext &m_context;
    SaleFacts &m_facts;
    const FinanceFigures &m_figures;
};
