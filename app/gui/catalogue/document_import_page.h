#pragma once

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "base/catalogue/document_import.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SearchableRecordPicker;

// "Stock sheet & invoice import": the page over DocumentImport. The rows' cards are kept while
// rows are edited (typing never rebuilds them, so focus stays in the field) and rebuilt only
// when rows are added, removed, replaced or matched to another product. Every card's product
// choice opens the one searchable list of the business's products.
class DocumentImportPage : public QWidget {
    Q_OBJECT
public:
    explicit DocumentImportPage(DocumentImport::Inputs inputs, QWidget *parent = nullptr);
    ~DocumentImportPage() override;

    DocumentImport &model() { return *m_model; }

    QComboBox *purposeChoice() const { return m_purpose; }
    QComboBox *branchChoice() const { return m_branch; }
    QComboBox *supplierChoice() const { return m_supplier; }
    QLineEdit *invoiceField() const { return m_invoice; }
    QPushButton *fileButton() const { return m_file; }
    QPushButton *saveDraftButton() const { return m_saveDraft; }
    QPushButton *discardDraftButton() const { return m_discardDraft; }
    QCheckBox *consentBox() const { return m_consent; }
    QPushButton *recognizeButton() const { return m_recognize; }
    QPlainTextEdit *tableText() const { return m_text; }
    QPushButton *parseButton() const { return m_parse; }
    QLabel *warningLabel() const { return m_warning; }
    QPushButton *addRowButton() const { return m_addRow; }
    QCheckBox *reviewedBox() const { return m_reviewed; }
    QPushButton *confirmButton() const { return m_confirm; }
    QProgressBar *progressBar() const { return m_progress; }

    // One row's card, as shown.
    struct RowCard {
        QWidget *card = nullptr;
        QLabel *title = nullptr;
        QPushButton *remove = nullptr;
        SearchableRecordPicker *picker = nullptr;
        QPushButton *createNew = nullptr;
        QLabel *reference = nullptr;  // a matched product that is no longer listed
        QList<QLineEdit *> fields;    // by import field; none for a field the card hides
        std::optional<QString> product;
    };
    const QList<RowCard> &rowCards() const { return m_cards; }

private:
    void redraw();
    void syncRows();
    RowCard makeCard(std::size_t index);
    void fillChoices();

    DocumentImport *m_model = nullptr;
    QProgressBar *m_progress = nullptr;
    QComboBox *m_purpose = nullptr;
    QWidget *m_branchRow = nullptr;
    QComboBox *m_branch = nullptr;
    QWidget *m_receiveRow = nullptr;
    QComboBox *m_supplier = nullptr;
    QLineEdit *m_invoice = nullptr;
    QPushButton *m_file = nullptr;
    QPushButton *m_saveDraft = nullptr;
    QPushButton *m_discardDraft = nullptr;
    QLabel *m_selected = nullptr;
    QCheckBox *m_consent = nullptr;
    QPushButton *m_recognize = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_parse = nullptr;
    QLabel *m_warning = nullptr;
    QVBoxLayout *m_rowColumn = nullptr;
    QPushButton *m_addRow = nullptr;
    QCheckBox *m_reviewed = nullptr;
    QPushButton *m_confirm = nullptr;
    QList<RowCard> m_cards;
    bool m_syncing = false;
    bool m_focused = false;
};

// "Import stock sheet / invoice" of the records browser: the page over the whole window for the
// current session's business; completes when it is closed (not while it works).
QCoro::Task<> openDocumentImport(QWidget *context);
