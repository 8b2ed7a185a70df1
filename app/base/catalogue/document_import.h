#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/catalogue/import_row.h"
#include "base/catalogue/product_matcher.h"
#include "base/platform/file_selection.h"
#include "base/util/compact_list.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class ClockTimer;
class LocalStore;
class Session;

// The stock sheet and invoice import without widgets: a document or pasted table becomes rows
// matched to the business's products, reviewed and posted to the platform in one request with one
// of three purposes ("products", "opening", "receive").
//
// The work is kept in a draft on the device (the local store, under the user's scope and the
// server's address), saved 500 ms after the last edit and directly after each step. Above all the
// commit: its body is frozen and stored before it is sent, so a commit whose outcome is uncertain
// survives closing the page or the application and is resent byte for byte ("Retry same
// import"); the platform records one import per body id. Only a definite refusal (400, 403, 404,
// 422) releases it.
class DocumentImport : public QObject {
    Q_OBJECT
public:
    static constexpr const char *SuppliersPath = "/api/suppliers/";
    static constexpr const char *ExtractPath = "/api/document-import/extract/";
    static constexpr const char *CommitPath = "/api/document-import/commit/";
    static constexpr qint64 MaximumDocumentBytes = 8'388'608;
    static constexpr int SaveDelayMs = 500;

    static constexpr const char *TooLargeText = "Choose a document smaller than 8 MB.";
    static constexpr const char *DocumentHeldText =
        "Document saved on this device. Recognition sends it online only after your confirmation.";
    static constexpr const char *DraftSavedText = "Draft saved on this device.";
    static constexpr const char *SuppliersFailedText = "Saved draft retained. Suppliers could not load: ";
    static constexpr const char *RecognitionFailedText = "Recognition did not complete. Document retained: ";
    static constexpr const char *UncertainText =
        " Outcome uncertain: retry the same import; editing is locked to prevent duplicate stock.";
    static constexpr const char *UnreadableDraftText =
        "The saved draft could not be read: %1 It is kept unchanged and nothing is saved over it until you "
        "choose \"Discard saved draft\".";

    struct Inputs {
        std::shared_ptr<Api> api;
        LocalStore *store = nullptr;
        QString scope;               // the user and business the draft is filed under
        CompactList products;        // the session's products
        Json branches = Json::array();  // the session's branches
        DescribeFunction describe;
        // The system file dialog (one file); nothing when the user cancels.
        std::function<QCoro::Task<std::optional<PickedFile>>()> pickFile;
        // For the sign-in and business check after each wait; none in some tests.
        Session *session = nullptr;
    };

    explicit DocumentImport(Inputs inputs, QObject *parent = nullptr);
    ~DocumentImport() override;

    // "document-import:" and the server's address: one draft per user, business and server.
    QString draftKey() const;

    const QString &mode() const { return m_mode; }
    const QString &filename() const { return m_filename; }
    bool holdsDocument() const { return !m_content.isEmpty(); }
    const std::optional<QString> &branch() const { return m_branch; }
    const std::optional<QString> &supplier() const { return m_supplier; }
    const QString &invoice() const { return m_invoice; }
    const QString &text() const { return m_text; }
    const std::vector<ImportRow> &rows() const { return m_rows; }
    const Json &branches() const { return m_inputs.branches; }
    const Json &suppliers() const { return m_suppliers; }
    const QString &warning() const { return m_warning; }
    bool working() const { return m_working; }
    bool reviewed() const { return m_reviewed; }
    bool consent() const { return m_consent; }
    bool loading() const { return m_loading; }
    const std::optional<Json> &pending() const { return m_pending; }
    // The stored draft could not be read: it is kept, and nothing is saved over it until the
    // user discards it.
    bool draftUnreadable() const { return m_draftUnreadable; }

    // The products a row may be matched to: those not archived (ready once loading ended).
    const CompactList &offeredProducts() const { return m_offered; }
    // The products the page was given (also archived ones: a row may still name one).
    const CompactList &products() const { return m_inputs.products; }

    // No file choice, recognition or commit runs, no commit is pending and the draft is restored.
    bool inputsOpen() const { return !m_working && !m_pending && !m_loading; }
    bool canRecognize() const { return inputsOpen() && m_consent && !m_content.isEmpty(); }
    bool canAddRow() const { return inputsOpen() && m_rows.size() < std::size_t(import_text::MaximumRows); }
    bool canSaveDraft() const { return !m_working && !m_loading; }
    bool canCommit() const
    {
        return !m_working && !m_loading && !m_rows.empty() && m_reviewed && !m_draftUnreadable;
    }

    // Edits; each goes through changed() (the timed save). Ignored unless inputs are open.
    void setMode(const QString &mode);
    void setBranch(std::optional<QString> branch);
    void setSupplier(std::optional<QString> supplier);
    void setInvoice(const QString &invoice);
    void setText(const QString &text);
    void setRowField(std::size_t row, qsizetype field, const QString &text);
    // Matches the row to a listed product (copying its name, codes, unit and prices) or, with
    // nothing, makes it a new product.
    void chooseProduct(std::size_t row, std::optional<QString> productId);
    void deleteRow(std::size_t row);
    void addRow();
    // "Parse edited table": the table text's rows replace the rows; a refusal goes to the
    // warning line and leaves the rows alone.
    void parseTable();
    // Neither saved nor part of the draft.
    void setConsent(bool consent);
    void setReviewed(bool reviewed);

    // Reads the draft, then the suppliers; run once when the page is shown.
    QCoro::Task<> restore();
    // "Upload photo / PDF / CSV".
    QCoro::Task<> chooseFile();
    // "Recognise document" (the platform's cloud only, never the local engine).
    QCoro::Task<> recognize();
    // "Confirm import" / "Retry same import".
    QCoro::Task<> commit();
    // "Save draft".
    QCoro::Task<> saveDraft();
    // "Discard saved draft": the unreadable draft is replaced by the page's state.
    QCoro::Task<> discardUnreadableDraft();
    // The page closes (or the application quits): an edit still waiting for its timed save is
    // stored now.
    void flush();

    // The draft as it would be stored now.
    Json draft() const;
    // The rows from row objects (parsed, recognised): each matched to a product where it can be,
    // a new one given a generated code.
    void replaceRows(const Json &rowObjects);

Q_SIGNALS:
    void changed();

private:
    void edited();
    // Made when an operation starts, asked after every wait: the page is still there and the
    // session still works through the same sign-in and business.
    std::function<bool()> stillSame();
    QCoro::Task<> save();
    Json commitBody() const;
    QString successText(const Json &reply) const;
    static Json clearedDraft(const QString &mode, const std::optional<QString> &branch,
                             const std::optional<QString> &supplier);
    void setWarning(QString warning);
    QString withDraftNotice(QString text) const;
    QString describe(const std::exception_ptr &failure) const;

    Inputs m_inputs;
    QString m_mode = QStringLiteral("products");
    QString m_filename;
    QString m_content;
    std::optional<QString> m_branch;
    std::optional<QString> m_supplier;
    QString m_invoice;
    QString m_text;
    std::vector<ImportRow> m_rows;
    Json m_suppliers = Json::array();
    QString m_warning;
    bool m_working = false;
    bool m_reviewed = false;
    bool m_consent = false;
    bool m_loading = true;
    bool m_draftUnreadable = false;
    QString m_unreadableNotice;
    std::optional<Json> m_pending;
    std::unique_ptr<ClockTimer> m_saveTimer;
    // The product index and the offered products, made on a worker when the page opens.
    struct Prepared {
        ProductMatcher matcher;
        CompactList offered;
    };
    QFuture<std::shared_ptr<const Prepared>> m_preparing;
    std::shared_ptr<const Prepared> m_prepared;
    CompactList m_offered;
};
