#pragma once

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/rentals/rental_desk.h"
#include "base/rentals/rental_pricing.h"
#include "gui/rentals/rental_form_dialog.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class SearchableRecordPicker;

// "Reserve physical hire assets": a branch (choosing one empties the chosen assets), a customer,
// the start and due moments, the proposed hire charge, one box per asset of that branch that is
// available or on hire, and the notes. Confirm posts the reservation with the dialog's id.
class ReservationDialog : public RentalFormDialog {
    Q_OBJECT
public:
    ReservationDialog(QWidget *page, ReservationSetup setup);

    // Posts to /api/industry/rentals/contracts/; completes when the dialog has closed.
    QCoro::Task<bool> run(std::shared_ptr<Api> api);

    QComboBox *branchChoice() const { return m_branch; }
    SearchableRecordPicker *customerChoice() const { return m_customer; }
    QListWidget *assetList() const { return m_assets; }
    QLabel *proposalLine() const { return m_proposal; }
    const QSet<QString> &chosenAssets() const { return m_chosen; }
    // Test access to the moments the buttons show.
    void setMoments(UtcInstant start, UtcInstant due);

private:
    void chooseBranch(const QString &branch);
    void showAssets();
    void updateProposal();
    Json body() const;

    ReservationSetup m_setup;
    rental_pricing::ReservationProposal m_pricing;
    std::optional<QString> m_branchId;
    std::optional<QString> m_customerId;
    QSet<QString> m_chosen;
    UtcInstant m_start;
    UtcInstant m_due;
    QComboBox *m_branch = nullptr;
    SearchableRecordPicker *m_customer = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_dueButton = nullptr;
    QLabel *m_proposal = nullptr;
    QListWidget *m_assets = nullptr;
    QPlainTextEdit *m_notes = nullptr;
};
