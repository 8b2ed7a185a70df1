#pragma once

#include <QWidget>

#include <memory>

#include "base/checkout/daraja_requests.h"
#include "gui/shell/page_context.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// "M-Pesa payment requests": the latest prompts of the business, each with its status, a button
// that asks the platform again (or, when paid, opens the receipt) and what the platform said.
// Where a cashier checks a prompt whose dialog closed before its outcome was known.
class DarajaRequestsPage : public QWidget {
    Q_OBJECT
public:
    explicit DarajaRequestsPage(const PageContext &context, QWidget *parent = nullptr);
    ~DarajaRequestsPage() override;

    DarajaRequests &requests() const { return *m_model; }
    QPushButton *refreshButton() const { return m_refresh; }
    // The cards shown, in order.
    QList<QWidget *> cards() const { return m_cards; }
    QString errorText() const;
    bool showsEmptyText() const;

private:
    void render();

    std::shared_ptr<DarajaRequests> m_model;
    QPushButton *m_refresh = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_empty = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<QWidget *> m_cards;
    Json m_drawn;
};
