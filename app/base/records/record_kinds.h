#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "base/util/json.h"

// The records browser's kind table as data: which record kinds the back office lists, who may
// add a record of each kind and through which form, what else the page offers, and which
// actions a record's dialog offers for the viewer's role and the record's state. The page, the
// record dialog and the forms read it; no widget decides any of this by itself.
namespace record_kinds {

// Who an action is offered to.
enum class Reach {
    Nobody,
    Everyone,       // every role the page is shown to
    NotEmployee,    // any role except "employee"
    Administrator,  // "administrator" only
};

// The form that creates or edits a record of a kind.
enum class Form {
    None,
    Generic,    // the generic record form
    Operation,  // the operation dialog with the kind as its operation
    Transfer,   // the stock transfer form
};

// The actions of the record dialog, in the order the dialog shows them.
enum class RecordAction {
    TransferDocument,   // "Transfer PDF"
    DispatchTransfer,   // "Dispatch stock"
    CancelTransfer,     // "Cancel draft"
    ReceiveTransfer,    // "Receive at destination"
    RemoveAccess,       // "Remove employee access"
    PrintReceipt,       // "Print / share receipt"
    ReceivePurchase,    // "Receive stock"
    ApproveExpense,     // "Approve and include in profit"
    CloseShift,         // "Close shift"
    Edit,               // "Edit"
};

// The stock page's action row, in order.
enum class StockAction {
    DownloadStockPdf,  // "Download stock PDF"
    OpeningStock,      // "Add opening stock"
    ReceiveStock,      // "Receive new stock"
    AdjustStock,       // "Adjust stock"
};

struct KindSpec {
    QString kind;
    Reach shownTo = Reach::Everyone;  // the navigation lists the page for
    Form addForm = Form::None;
    Reach addReach = Reach::Nobody;
    Reach importReach = Reach::Nobody;    // "Import stock sheet / invoice"
    Reach variantsReach = Reach::Nobody;  // "Add sizes and colours"
    QString searchLabel;                  // a search bar over the list, when not empty
    QString note;                         // a fixed note above the list, when not empty
    bool opensCreditDialog = false;       // a row opens the customer's credit dialog
};

// Every kind the browser shows, in the navigation's order.
const QList<KindSpec> &all();
// The kind's row of the table; nothing for a kind the browser does not show.
std::optional<KindSpec> find(const QString &kind);
// The page keys of the browser that the role sees.
QStringList pagesFor(const QString &role);

bool reaches(Reach reach, const QString &role);
bool canAdd(const QString &kind, const QString &role);
// The form that "Add" (no record) or "Edit" (a record) opens for the kind.
Form formFor(const QString &kind, bool editing);

QList<RecordAction> recordActions(const QString &kind, const QString &role, const Json &record);
QString actionLabel(RecordAction action);
bool canEdit(const QString &kind, const QString &role, const Json &record);

QList<StockAction> stockActions(const QString &role);
QString stockActionLabel(StockAction action);

}  // namespace record_kinds
