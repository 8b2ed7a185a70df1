#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/util/json.h"
#include "gui/kit/desk_write_dialog.h"

class Api;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RecipeForm;
class RunForm;
class SearchableRecordPicker;

// "New production recipe" / "Create new recipe revision": the finished stock product, the yield
// of one batch and the raw materials with their quantities, each added through a searched
// product field ("Add raw material") and removable. It draws a
// RecipeForm; after a definite refusal the inputs stay open, after no answer they lock and
// "Retry same request" sends the same recipe again.
class RecipeDialog : public DeskWriteDialog {
    Q_OBJECT
public:
    RecipeDialog(QWidget *context, std::shared_ptr<RecipeForm> form);

    RecipeForm &form() const { return *m_form; }
    QLineEdit *nameField() const { return m_name; }
    SearchableRecordPicker *outputPicker() const { return m_output; }
    QLineEdit *yieldField() const { return m_yield; }
    // The field that adds a raw material.
    SearchableRecordPicker *materialPicker() const { return m_addMaterial; }
    // The quantity field and the "Remove" button of a chosen raw material, or nullptr.
    QLineEdit *quantityField(const QString &product) const;
    QPushButton *removeButton(const QString &product) const;

private:
    void loaded();
    void addMaterial(const QString &product);
    void rebuildQuantities();

    std::shared_ptr<RecipeForm> m_form;
    QWidget *m_loading;
    QWidget *m_content;
    QLineEdit *m_name;
    SearchableRecordPicker *m_output;
    QLineEdit *m_yield;
    QWidget *m_materials;  // the chosen raw materials' rows
    class QVBoxLayout *m_quantities;
    SearchableRecordPicker *m_addMaterial;
    QList<QWidget *> m_materialRows;
    QHash<QString, QLineEdit *> m_quantityFields;
    QHash<QString, QPushButton *> m_removeButtons;
};

// "Produce <finished product>": branch, multiplier, actual quantity, direct costs, batch and
// expiry for batch-tracked products, and notes. It draws a RunForm.
class ProductionRunDialog : public DeskWriteDialog {
    Q_OBJECT
public:
    ProductionRunDialog(QWidget *context, std::shared_ptr<RunForm> form);

    RunForm &form() const { return *m_form; }
    QComboBox *branchChoice() const { return m_branch; }
    QLineEdit *multiplierField() const { return m_multiplier; }
    QLineEdit *actualField() const { return m_actual; }
    QLineEdit *additionalField() const { return m_additional; }
    QLineEdit *batchField() const { return m_batch; }
    QPushButton *expiryButton() const { return m_expiry; }
    QPushButton *clearExpiryButton() const { return m_clearExpiry; }
    QPlainTextEdit *notesField() const { return m_notes; }
    QLabel *noBranchLabel() const { return m_noBranch; }

private:
    void loaded();
    void showExpiry();

    std::shared_ptr<RunForm> m_form;
    QWidget *m_loading;
    QLabel *m_noBranch;
    QComboBox *m_branch;
    QLineEdit *m_multiplier;
    QLineEdit *m_actual;
    QLineEdit *m_additional;
    QLineEdit *m_batch = nullptr;
    QPushButton *m_expiry = nullptr;
    QPushButton *m_clearExpiry = nullptr;
    QPlainTextEdit *m_notes;
};

// Each opens its dialog and answers true once the recipe was saved or the run recorded.
QCoro::Task<bool> openRecipeDialog(QWidget *context, std::shared_ptr<Api> api, std::optional<Json> recipe);
QCoro::Task<bool> openProductionRunDialog(QWidget *context, std::shared_ptr<Api> api, Json recipe);
