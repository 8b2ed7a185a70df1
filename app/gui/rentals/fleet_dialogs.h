#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/rentals/rental_desk.h"
#include "base/rentals/rental_requests.h"
#include "base/util/json.h"
#include "gui/rentals/rental_form_dialog.h"

class Api;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The set-up and fleet dialogs of the rentals desk, each the desk's form dialog; each completes
// when its dialog has closed and answers whether the request was saved.
namespace fleet_dialogs {

// "Update future hire rates" (PUT of the asset with its revision).
QCoro::Task<bool> futureRates(QWidget *page, std::shared_ptr<Api> api, Json asset);
// "Set asset to <status>".
QCoro::Task<bool> assetState(QWidget *page, std::shared_ptr<Api> api, Json asset, QString status);
// "Configure dedicated rental charge service" (PUT).
QCoro::Task<bool> chargeService(QWidget *page, std::shared_ptr<Api> api);
// "Dispatch hire asset to another branch".
QCoro::Task<bool> dispatch(QWidget *page, std::shared_ptr<Api> api, Json asset, Json destinations);
// "Receive fleet asset" or, with returnSource, "Confirm asset returned to source".
QCoro::Task<bool> completion(QWidget *page, std::shared_ptr<Api> api, Json transfer, bool returnSource);

}  // namespace fleet_dialogs

// "Register a reusable hire asset": branch, tag, name, description, both periods and charges,
// security and, where the business tracks serials, one available serial unit of the branch to
// take out of goods stock for the fleet.
class AssetRegistrationDialog : public RentalFormDialog {
    Q_OBJECT
public:
    // pageError shows a failure on the desk's error line behind the dialog.
    AssetRegistrationDialog(QWidget *page, AssetSetup setup, std::shared_ptr<Api> api,
                            std::function<void(QString)> pageError);
    QCoro::Task<bool> run();

    QCheckBox *allocateBox() const { return m_allocate; }
    QPushButton *loadSerialsButton() const { return m_loadSerials; }
    QComboBox *serialChoice() const { return m_serial; }
    QCoro::Task<> loadSerials();

private:
    void chooseBranch(const QString &branch);
    void showSerials();
    void updateEnabled();

    AssetSetup m_setup;
    std::shared_ptr<Api> m_api;
    std::function<void(QString)> m_pageError;
    rental_requests::AssetInputs m_inputs;
    Json m_units = Json::array();
    QLineEdit *m_tag = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QLineEdit *m_charge = nullptr;
    QLineEdit *m_lateCharge = nullptr;
    QLineEdit *m_security = nullptr;
    QCheckBox *m_allocate = nullptr;
    QPushButton *m_loadSerials = nullptr;
    QComboBox *m_serial = nullptr;
};
