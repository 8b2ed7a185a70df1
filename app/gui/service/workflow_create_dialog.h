#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/service/workflow_create_form.h"
#include "gui/kit/desk_write_dialog.h"

class Api;
class Session;
class QComboBox;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class LimitedTextEdit;
class ProductTickModel;
class SearchableRecordPicker;

// How the create dialog ended: whether the platform accepted the record, and whether any save
// was sent at all (a save whose answer never came may still have made the record).
struct WorkflowCreateOutcome {
    bool saved = false;
    bool sent = false;
};

// "Book appointment" / "New job card": the service desk's create dialog, also for a job card
// made from a booking. A click outside closes it, except while a save is in flight: then
// nothing dismisses it, so a save is never left running behind a closed dialog.
class WorkflowCreateDialog : public DeskWriteDialog {
    Q_OBJECT
public:
    WorkflowCreateDialog(QWidget *context, std::shared_ptr<Api> api, WorkflowCreateForm::Mode mode,
                         std::optional<Json> booking, Session *session = nullptr);
    ~WorkflowCreateDialog() override;

    const std::shared_ptr<WorkflowCreateForm> &form() const { return m_form; }

    QProgressBar *progress() const { return m_progress; }
    QComboBox *branchChoice() const { return m_branch; }
    SearchableRecordPicker *customerChoice() const { return m_customer; }
    QComboBox *staffChoice() const { return m_staff; }
    QComboBox *serviceChoice() const { return m_service; }
    QComboBox *workflowChoice() const { return m_workflow; }
    QPushButton *timeButton() const { return m_time; }
    QLineEdit *durationInput() const { return m_duration; }
    QLineEdit *titleInput() const { return m_title; }
    QLineEdit *productSearch() const { return m_search; }
    QListView *productList() const { return m_products; }
    LimitedTextEdit *instructionsInput() const { return m_instructions; }
    QLineEdit *detailInput(const QString &field) const { return m_details.value(field); }
    // The inputs of a ticked item: quantity and agreed unit price.
    std::pair<QLineEdit *, QLineEdit *> itemInputs(const QString &product) const;

    // What the time button does: a date, then a time.
    QCoro::Task<> chooseTime();

private:
    void buildForm();
    void fillChoices();
    void redrawForm();
    void rebuildItems();
    void rebuildDetails();

    std::shared_ptr<WorkflowCreateForm> m_form;
    QWidget *m_body = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_noBranch = nullptr;
    QComboBox *m_branch = nullptr;
    SearchableRecordPicker *m_customer = nullptr;
    QComboBox *m_staff = nullptr;
    QComboBox *m_service = nullptr;
    QComboBox *m_workflow = nullptr;
    QPushButton *m_time = nullptr;
    QLineEdit *m_duration = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_search = nullptr;
    QListView *m_products = nullptr;
    ProductTickModel *m_productModel = nullptr;
    QWidget *m_itemsBox = nullptr;
    QHash<QString, std::pair<QLineEdit *, QLineEdit *>> m_itemInputs;
    QWidget *m_detailsBox = nullptr;
    QHash<QString, QLineEdit *> m_details;
    LimitedTextEdit *m_instructions = nullptr;
    QString m_filledFor;  // what the choices were last filled from
};

// Opens the dialog over context and waits for it.
QCoro::Task<WorkflowCreateOutcome> runWorkflowCreate(QWidget *context, std::shared_ptr<Api> api,
                                                     WorkflowCreateForm::Mode mode,
                                                     std::optional<Json> booking, Session *session = nullptr);

// Test seam for the desk's own tests: answers in place of the dialog.
namespace workflow_create_seam {
using Answerer =
    std::function<WorkflowCreateOutcome(WorkflowCreateForm::Mode mode, const std::optional<Json> &booking)>;
void setAnswerer(Answerer answerer);
}  // namespace workflow_create_seam
