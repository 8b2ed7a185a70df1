/*
 * Decides what each role may see, add, edit and do in the records browser. One static table, built
 * on first use, answers which pages and add forms exist, with reaches() turning a Reach and a role
 * into yes or no. Editing, form choice and dialog actions are not in the table: formFor, canEdit
 * and recordActions compare the kind, role and record status directly. A new kind may therefore
 * need changes in both places.
 */
#include "base/records/record_kinds.h"

namespace record_kinds {

namespace {

// Roles are compared by exact, case-sensitive text. A role that is neither of these two, such as
// "manager", passes Reach::NotEmployee but not Reach::Administrator.
const QString Administrator = QStringLiteral("administrator");
const QString Employee = QStringLiteral("employee");

// Fills only the four settings that every row states. The import and variants reaches stay at
// Nobody, so a row must open them itself after this call.
KindSpec spec(const char *kind, Reach shownTo, Form addForm, Reach addReach)
{
    KindSpec row;
    row.kind = QString::fromLatin1(kind);
    row.shownTo = shownTo;
    row.addForm = addForm;
    row.addReach = addReach;
    return row;
}

// The order of the returned list is the order of the pages, since pagesFor walks it from the top.
// Rows that need more than spec() sets are prepared first as named values.
QList<KindSpec> makeTable()
{
    KindSpec products = spec("products", Reach::Everyone, Form::Generic, Reach::Administrator);
    products.importReach = Reach::Administrator;
    products.variantsReach = Reach::Administrator;
    products.searchLabel = QStringLiteral("Search products by name, SKU or barcode");
    KindSpec stock = spec("stock", Reach::Everyone, Form::None, Reach::Nobody);
    stock.importReach = Reach::Administrator;
    stock.searchLabel = QStringLiteral("Search stock by product, SKU or branch");
    KindSpec customers = spec("customers", Reach::Everyone, Form::Generic, Reach::NotEmployee);
    customers.opensCreditDialog = true;
    KindSpec purchases = spec("purchases", Reach::NotEmployee, Form::Operation, Reach::NotEmployee);
    purchases.importReach = Reach::Administrator;
    KindSpec expenses = spec("expenses", Reach::NotEmployee, Form::Generic, Reach::NotEmployee);
    // The wording matches canEdit and recordActions, which offer editing and approval only while
    // the status is "draft"; change them together.
    expenses.note = QStringLiteral("Save an expense, then approve it to deduct it from that day’s profit. "
                                   "Drafts are not deducted. Approved expenses are locked for audit.");
    return {
        products,
        stock,
        spec("sales", Reach::Everyone, Form::None, Reach::Nobody),
        customers,
        spec("shifts", Reach::Everyone, Form::None, Reach::Nobody),
        spec("suppliers", Reach::NotEmployee, Form::Generic, Reach::NotEmployee),
        purchases,
        spec("transfers", Reach::NotEmployee, Form::Transfer, Reach::NotEmployee),
        expenses,
        spec("refunds", Reach::NotEmployee, Form::Operation, Reach::NotEmployee),
        spec("approvals", Reach::NotEmployee, Form::Generic, Reach::NotEmployee),
        spec("branches", Reach::NotEmployee, Form::Generic, Reach::NotEmployee),
        spec("devices", Reach::NotEmployee, Form::None, Reach::Nobody),
        spec("staff", Reach::NotEmployee, Form::Operation, Reach::Administrator),
    };
}

QString statusOf(const Json &record)
{
    return json::textAt(record, "status");
}

}  // namespace

const QList<KindSpec> &all()
{
    static const QList<KindSpec> table = makeTable();
    return table;
}

// Returns a copy of the row, so a caller cannot alter the shared table through it.
std::optional<KindSpec> find(const QString &kind)
{
    for (const KindSpec &row : all()) {
        if (row.kind == kind)
            return row;
    }
    return std::nullopt;
}

QStringList pagesFor(const QString &role)
{
    QStringList pages;
    // For "employee" this leaves products, stock, sales, customers and shifts, the rows shown to
    // everyone.
    for (const KindSpec &row : all()) {
        if (reaches(row.shownTo, role))
            pages.append(row.kind);
    }
    return pages;
}

bool reaches(Reach reach, const QString &role)
{
    // There is no default case, so compilers that check enum switches can point out a new Reach
    // value left unhandled. The return after the switch refuses a value outside the enum.
    switch (reach) {
    case Reach::Nobody:
        return false;
    case Reach::Everyone:
        return true;
    case Reach::NotEmployee:
        return role != Employee;
    case Reach::Administrator:
        return role == Administrator;
    }
    return false;
}

bool canAdd(const QString &kind, const QString &role)
{
    const std::optional<KindSpec> row = find(kind);
    // Three conditions must hold: the kind is in the table, it has an add form, and the role is
    // within its add reach. A "manager" sees products but gets false here, because that row's add
    // reach is Administrator.
    return row && row->addForm != Form::None && reaches(row->addReach, role);
}

Form formFor(const QString &kind, bool editing)
{
    // Keep these choices in step with the addForm column of the table. No permission is checked: a
    // kind with Form::None, such as "stock", still gets Generic, so canAdd or canEdit has to be
    // asked first.
    if (kind == QLatin1String("purchases") || kind == QLatin1String("refunds") || kind == QLatin1String("staff"))
        return Form::Operation;
    if (kind == QLatin1String("transfers") && !editing)
        return Form::Transfer;
    return Form::Generic;
}

bool canEdit(const QString &kind, const QString &role, const Json &record)
{
    // Kinds outside this list are never editable, even for an administrator.
    static const QStringList editable = {QStringLiteral("staff"), QStringLiteral("products"), QStringLiteral("branches"),
                                         QStringLiteral("suppliers"), QStringLiteral("expenses")};
    if (role == Employee || !editable.contains(kind))
        return false;
    // Staff and products are narrower than the other editable kinds: any role but "employee" may
    // edit branches and suppliers, while these two need an administrator.
    if ((kind == QLatin1String("staff") || kind == QLatin1String("products")) && role != Administrator)
        return false;
    // The record's state matters only for expenses. One with status "approved" is refused for
    // every role, as is one whose status is missing.
    return kind != QLatin1String("expenses") || statusOf(record) == QLatin1String("draft");
}

// Builds the list in the order the dialog shows it, so the order of the blocks counts. An
// administrator opening a draft transfer gets the document, dispatch and cancel actions; once it
// is "in_transit", the document and receive.
QList<RecordAction> recordActions(const QString &kind, const QString &role, const Json &record)
{
    QList<RecordAction> actions;
    const bool administrator = role == Administrator;
    const QString status = statusOf(record);
    if (kind == QLatin1String("transfers")) {
        actions.append(RecordAction::TransferDocument);
        if (administrator && status == QLatin1String("draft"))
            actions << RecordAction::DispatchTransfer << RecordAction::CancelTransfer;
        if (administrator && status == QLatin1String("in_transit"))
            actions.append(RecordAction::ReceiveTransfer);
    }
    if (kind == QLatin1String("staff") && administrator && json::textAt(record, "role") == Employee) {
        // Access can be removed unless "active" is exactly false. A missing or non-boolean value
        // counts as still active, so the action stays on offer.
        const Json &active = json::at(record, "active");
        if (!(active.is_boolean() && !active.get<bool>()))
            actions.append(RecordAction::RemoveAccess);
    }
    if (kind == QLatin1String("sales"))
        actions.append(RecordAction::PrintReceipt);
    // The purchase, expense and shift actions depend on the record's state alone; the role is not
    // tested for them here.
    if (kind == QLatin1String("purchases") && status == QLatin1String("draft"))
        actions.append(RecordAction::ReceivePurchase);
    if (kind == QLatin1String("expenses") && status == QLatin1String("draft"))
        actions.append(RecordAction::ApproveExpense);
    // A null closing time marks a shift that is still open.
    if (kind == QLatin1String("shifts") && json::at(record, "closed_at").is_null())
        actions.append(RecordAction::CloseShift);
    // Edit comes last and relies on canEdit for its role and state rules, so a draft expense
    // offers approval first and then editing.
    if (canEdit(kind, role, record))
        actions.append(RecordAction::Edit);
    return actions;
}

QString actionLabel(RecordAction action)
{
    switch (action) {
    case RecordAction::TransferDocument: return QStringLiteral("Transfer PDF");
    case RecordAction::DispatchTransfer: return QStringLiteral("Dispatch stock");
    case RecordAction::CancelTransfer: return QStringLiteral("Cancel draft");
    case RecordAction::ReceiveTransfer: return QStringLiteral("Receive at destination");
    case RecordAction::RemoveAccess: return QStringLiteral("Remove employee access");
    case RecordAction::PrintReceipt: return QStringLiteral("Print / share receipt");
    case RecordAction::ReceivePurchase: return QStringLiteral("Receive stock");
    case RecordAction::ApproveExpense: return QStringLiteral("Approve and include in profit");
    case RecordAction::CloseShift: return QStringLiteral("Close shift");
    case RecordAction::Edit: return QStringLiteral("Edit");
    }
    return QString();
}

QList<StockAction> stockActions(const QString &role)
{
    // Employees see the stock page but get no action row. Opening stock and adjustments are kept
    // for the administrator; other roles can download the PDF and receive stock.
    if (role == Employee)
        return {};
    if (role == Administrator)
        return {StockAction::DownloadStockPdf, StockAction::OpeningStock, StockAction::ReceiveStock,
                StockAction::AdjustStock};
    return {StockAction::DownloadStockPdf, StockAction::ReceiveStock};
}

QString stockActionLabel(StockAction action)
{
    switch (action) {
    case StockAction::DownloadStockPdf: return QStringLiteral("Download stock PDF");
    case StockAction::OpeningStock: return QStringLiteral("Add opening stock");
    case StockAction::ReceiveStock: return QStringLiteral("Receive new stock");
    case StockAction::AdjustStock: return QStringLiteral("Adjust stock");
    }
    return QString();
}

}  // namespace record_kinds
