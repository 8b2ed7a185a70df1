#pragma once

#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/service/quotation_create_form.h"
#include "gui/kit/desk_write_dialog.h"

class Api;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SearchableRecordPicker;
class LimitedTextEdit;
class Session;

// "Create customer quotation": branch, customer, validity date, quoted lines and terms, sent once
// as a frozen request. It does not close on a click outside, nor at all while sending.
class QuotationCreateDialog : public DeskWriteDialog {
    Q_OBJECT
public:
    QuotationCreateDialog(QWidget *context, std::shared_ptr<Api> api, BranchAccess access,
                          Session *session = nullptr);
    ~QuotationCreateDialog() override;

    const std::shared_ptr<QuotationCreateForm> &form() const { return m_form; }
    QComboBox *branchChoice() const { return m_branch; }
    SearchableRecordPicker *customerChoice() const { return m_customer; }
    QPushButton *dateButton() const { return m_date; }
    QPushButton *addButton() const { return m_add; }
    LimitedTextEdit *termsInput() const { return m_terms; }
    // The inputs of one line: product, base quantity, quoted unit price and "Remove item".
    struct LineInputs {
        SearchableRecordPicker *product = nullptr;
        QLineEdit *quantity = nullptr;
        QLineEdit *price = nullptr;
        QPushButton *remove = nullptr;
    };
    const QList<LineInputs> &lineInputs() const { return m_lines; }

    QCoro::Task<> chooseDate();

private:
    void redrawForm();
    void rebuildLines();

    std::shared_ptr<QuotationCreateForm> m_form;
    QProgressBar *m_progress = nullptr;
    QComboBox *m_branch = nullptr;
    SearchableRecordPicker *m_customer = nullptr;
    QPushButton *m_date = nullptr;
    QWidget *m_linesBox = nullptr;
    QList<LineInputs> m_lines;
    QPushButton *m_add = nullptr;
    LimitedTextEdit *m_terms = nullptr;
    bool m_filled = false;
};

// Opens the dialog over context and waits for it: true when the quotation was created.
QCoro::Task<bool> runQuotationCreate(QWidget *context, std::shared_ptr<Api> api, BranchAccess access,
                                     Session *session = nullptr);

namespace quotation_create_seam {
using Answerer = std::function<bool(const BranchAccess &access)>;
void setAnswerer(Answerer answerer);
}  // namespace quotation_create_seam
