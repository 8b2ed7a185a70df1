#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/catalogue/catalogue_fields.h"
#include "base/util/describe.h"
#include "gui/records/sheet_dialog.h"

class Api;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// "Add specification field" / "Edit specification field". The first save freezes the body and
// locks the inputs; "Retry save" sends exactly that body again; closing drops it.
class CatalogueFieldDialog : public SheetDialog {
    Q_OBJECT
public:
    CatalogueFieldDialog(QWidget *context, std::shared_ptr<Api> api, std::optional<Json> field, DescribeFunction describe);

    CatalogueFieldForm &form() { return m_form; }
    QLineEdit *labelInput() const { return m_label; }
    QComboBox *kindChoice() const { return m_kind; }
    QPlainTextEdit *choicesInput() const { return m_choices; }
    QCheckBox *activeSwitch() const { return m_active; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *errorLabel() const { return m_error; }

    QCoro::Task<> save();

private:
    void refresh();

    std::shared_ptr<Api> m_api;
    DescribeFunction m_describe;
    CatalogueFieldForm m_form;
    bool m_saving = false;
    QLineEdit *m_label;
    QComboBox *m_kind;
    QWidget *m_choicesBlock;
    QPlainTextEdit *m_choices;
    QCheckBox *m_active;
    QLabel *m_error;
    QLabel *m_retryNote;
    QPushButton *m_close;
    QPushButton *m_save;
};

// "Catalogue specification fields": the fields with "Edit field", "Add field" and "Done".
class CatalogueFieldsDialog : public SheetDialog {
    Q_OBJECT
public:
    CatalogueFieldsDialog(QWidget *context, std::shared_ptr<Api> api, Json fields, DescribeFunction describe);

    const Json &fields() const { return m_fields; }
    bool busy() const { return m_busy; }
    // "Add field" (none) or "Edit field": the edit dialog, then a fresh read of the list.
    QCoro::Task<> edit(std::optional<Json> field);

private:
    void rebuild();

    std::shared_ptr<Api> m_api;
    DescribeFunction m_describe;
    Json m_fields;
    bool m_busy = false;
    QVBoxLayout *m_rows;
    QPushButton *m_add;
    QPushButton *m_done;
};

// Reads the fields (a failure is thrown to the studio) and shows the list until it is closed.
QCoro::Task<> manageCatalogueFields(QWidget *context, std::shared_ptr<Api> api, DescribeFunction describe);
