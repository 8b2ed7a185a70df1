/*
 * Keeps each business's accent and dashboard widgets, and works out which modules the business and
 * its branches run. Modules, industry and defaults follow from the business's name, while saved
 * appearances live in a table with one row per business. Until the first save there is no row, and
 * reads answer the defaults. Each save raises the revision by one and adds a row to a history
 * table, and callers compare that revision before saving.
 */
#include "workspace_store.h"

namespace {

// The modules that let the shell show the sample desks: the shop sells serial-tracked goods,
// quotes, approved prices, rewards and returnable containers, hires out equipment and sets up its
// catalogue (services, selling units, photographs, batches, specification fields); the cafe
// also sells wines and spirits, serves tables, lets rooms and makes its own baking.
QStringList sampleModules(const QString &businessName)
{
    // The match is on the exact name, so renaming a sample business takes its modules away. Any
    // other name, including the empty one of an unknown business, gets no modules.
    if (businessName == QLatin1String("Sample Shop"))
        return {QStringLiteral("serials"), QStringLiteral("pricing"), QStringLiteral("loyalty"),
                QStringLiteral("returnables"), QStringLiteral("quotations"), QStringLiteral("rentals"),
                QStringLiteral("appointments"), QStringLiteral("job_cards"), QStringLiteral("warranties"),
                QStringLiteral("distribution"), QStringLiteral("memberships"), QStringLiteral("prepaid"),
                QStringLiteral("commissions"), QStringLiteral("catalogue_photos"), QStringLiteral("services"),
                QStringLiteral("units"), QStringLiteral("batches"), QStringLiteral("catalogue_fields")};
    if (businessName == QLatin1String("Lakeside Cafe"))
        return {QStringLiteral("loyalty"), QStringLiteral("liquor"), QStringLiteral("hospitality"),
                QStringLiteral("accommodation"), QStringLiteral("production")};
    return {};
}

// Only a business's first branch handles returnable containers and takes appointments, so
// branch rules have something to tell apart.
bool branchRuns(int branchIndex, const QString &module)
{
    // In the shop, the first branch runs all 18 modules and later branches 16. The cafe's list has
    // neither of the two modules, so its branches do not differ.
    return branchIndex == 0 || (module != QLatin1String("returnables") && module != QLatin1String("appointments"));
}

// Every name but the cafe's counts as retail, including the empty name of a business that was not
// found.
QString industryOf(const QString &businessName)
{
    return businessName == QLatin1String("Lakeside Cafe") ? QStringLiteral("Hospitality")
                                                           : QStringLiteral("Retail");
}

// An empty accent means no colour of its own is set. The cafe's colour is also a palette key, so a
// client can send it back unchanged in a save and pass the palette check.
QString defaultAccent(const QString &businessName)
{
    return businessName == QLatin1String("Lakeside Cafe") ? QStringLiteral("#2E7D32") : QString();
}

// The starting selection of seven widgets for businesses other than the sample shop. The keys must
// also be in availableWidgets(), or a client that sends the defaults back would be refused.
const QStringList DefaultWidgets = {
    QStringLiteral("sales"),  QStringLiteral("gross_profit"), QStringLiteral("sale_count"),
    QStringLiteral("trends"), QStringLiteral("payments"),     QStringLiteral("recent"),
    QStringLiteral("stock_alerts"),
};

// The sample shop shows every dashboard section, so its overview has something in each.
QStringList defaultWidgets(const QString &businessName)
{
    // These are the same 13 keys that availableWidgets() offers. A widget added there has to be
    // added here too for the shop to go on showing everything.
    if (businessName == QLatin1String("Sample Shop"))
        return {QStringLiteral("sales"),        QStringLiteral("gross_profit"), QStringLiteral("expenses"),
                QStringLiteral("loyalty_rewards"), QStringLiteral("net_profit"),   QStringLiteral("stock_value"),  QStringLiteral("sale_count"),
                QStringLiteral("trends"),       QStringLiteral("payments"),     QStringLiteral("recent"),
                QStringLiteral("stock_alerts"), QStringLiteral("activity"),     QStringLiteral("top_products")};
    return DefaultWidgets;
}

Json textArray(const QStringList &texts)
{
    // Starting from an array rather than a plain Json value makes an empty list come out as []
    // instead of null.
    Json array = Json::array();
    for (const QString &text : texts)
        array.push_back(text.toStdString());
    return array;
}

}  // namespace

WorkspaceStore::WorkspaceStore(SqliteDatabase &db, const RecordStore &records)
    : m_db(db), m_records(records)
{
    // The business is the primary key, which the upsert in savePresentation() relies on to find
    // the existing row.
    m_db.exec("CREATE TABLE IF NOT EXISTS presentations ("
              " business TEXT PRIMARY KEY,"
              " accent TEXT NOT NULL,"
              " widgets TEXT NOT NULL,"
              " revision INTEGER NOT NULL)");
    // History is only added to: one row for each save, with who made it, why and when. Nothing in
    // this class reads it back.
    m_db.exec("CREATE TABLE IF NOT EXISTS presentation_changes ("
              " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
              " business TEXT NOT NULL,"
              " revision INTEGER NOT NULL,"
              " user_id INTEGER NOT NULL,"
              " reason TEXT NOT NULL,"
              " changed_at TEXT NOT NULL)");
}

// An object from colour to display name, built on the first call and shared afterwards. The save
// check looks an accent up among its keys, so removing a colour here also stops it from being
// saved again.
const Json &WorkspaceStore::palettes()
{
    static const Json offered = [] {
        Json palettes = Json::object();
        palettes["#007E87"] = "Lagoon teal";
        palettes["#1E5AA8"] = "Harbour blue";
        palettes["#6B3FA0"] = "Royal violet";
        palettes["#B3261E"] = "Chilli red";
        palettes["#C77700"] = "Amber gold";
        palettes["#2E7D32"] = "Forest green";
        return palettes;
    }();
    return offered;
}

// The keys are what clients send and the table stores; the values are titles for display. Changing
// a title is harmless to saved rows, but a renamed key would no longer match the ones already
// stored.
const Json &WorkspaceStore::availableWidgets()
{
    static const Json offered = [] {
        Json widgets = Json::object();
        widgets["sales"] = "Sales";
        widgets["gross_profit"] = "Gross profit";
        widgets["expenses"] = "Expenses";
        widgets["loyalty_rewards"] = "Loyalty rewards";
        widgets["net_profit"] = "Net operating profit";
        widgets["stock_value"] = "Stock value";
        widgets["sale_count"] = "Number of sales";
        widgets["trends"] = "Sales trend";
        widgets["payments"] = "Payment mix";
        widgets["recent"] = "Recent sales";
        widgets["stock_alerts"] = "Stock alerts";
        widgets["activity"] = "Staff activity";
        widgets["top_products"] = "Top products";
        return widgets;
    }();
    return offered;
}

// Reads a table that this class does not create, so it must exist before the first call. An
// unknown id gives an empty name, which leads to the general defaults.
QString WorkspaceStore::businessName(const QString &business) const
{
    SqliteStatement statement = m_db.prepare("SELECT name FROM businesses WHERE id = ?");
    statement.bind(1, business);
    return statement.step() ? statement.text(0) : QString();
}

QStringList WorkspaceStore::modulesOf(const QString &business) const
{
    return sampleModules(businessName(business));
}

Json WorkspaceStore::branchModules(const QString &business, const QStringList &modules) const
{
    Json byBranch = Json::object();
    // The position in this list decides which branch counts as the first, so branchRuns() depends
    // on the order in which the record store returns branches.
    const QList<Json> branches = m_records.list(business, QStringLiteral("branches"), {}, 0, -1);
    for (int i = 0; i < branches.size(); ++i) {
        QStringList runs;
        for (const QString &module : modules) {
            if (branchRuns(i, module))
                runs.append(module);
        }
        // Each branch gets an entry under its id, even when its list of modules is empty.
        byBranch[json_value::stringAt(branches.at(i), "id").toStdString()] = textArray(runs);
    }
    return byBranch;
}

// The single source of the current appearance, used by both the answer and the revision check, so
// the two agree on what an unsaved business has.
WorkspaceStore::Stored WorkspaceStore::stored(const QString &business) const
{
    SqliteStatement statement =
        m_db.prepare("SELECT accent, widgets, revision FROM presentations WHERE business = ?");
    statement.bind(1, business);
    Stored result;
    // Defaults are answered without being written. A business that has never saved therefore
    // follows later changes to the defaults, and its revision stays at the value Stored starts
    // with.
    if (!statement.step()) {
        result.accent = defaultAccent(businessName(business));
        result.widgets = defaultWidgets(businessName(business));
        return result;
    }
    result.accent = statement.text(0);
    const QByteArray widgets = statement.bytes(1);
    // Parsing runs with exceptions turned off, so unreadable text gives no widgets instead of
    // failing the request. Entries that are not strings are skipped.
    for (const Json &key : Json::parse(widgets.constBegin(), widgets.constEnd(), nullptr, false)) {
        if (key.is_string())
            result.widgets.append(json_value::text(key));
    }
    result.revision = statement.integer(2);
    return result;
}

Json WorkspaceStore::presentation(const QString &business) const
{
    const Stored current = stored(business);
    Json industry = Json::object();
    // The industry is taken from the name on each read and is not part of what a save changes.
    industry["name"] = industryOf(businessName(business)).toStdString();
    Json map = Json::object();
    map["accent"] = current.accent.toStdString();
    map["revision"] = current.revision;
    map["palettes"] = palettes();
    map["widgets"] = textArray(current.widgets);
    map["available_widgets"] = availableWidgets();
    map["industry"] = std::move(industry);
    return map;
}

qint64 WorkspaceStore::presentationRevision(const QString &business) const
{
    return stored(business).revision;
}

Json WorkspaceStore::workspaceMap(const QString &business) const
{
    // One list of modules feeds both the map and the branches, so a branch can only show modules
    // its business has.
    const QStringList modules = modulesOf(business);
    Json map = Json::object();
    map["modules"] = textArray(modules);
    map["presentation"] = presentation(business);
    map["branch_modules"] = branchModules(business, modules);
    return map;
}

// Saves without checking its arguments or the caller's revision; both must be done beforehand, as
// a save replaces whatever is stored. If the stored revision is 4, this writes 5 to the appearance
// and to its history row.
Json WorkspaceStore::savePresentation(const QString &business, const QString &accent,
                                      const QStringList &widgets, const QString &reason,
                                      qint64 userId, const QString &at)
{
    const qint64 revision = presentationRevision(business) + 1;
    // The appearance and its history row commit together, so there is no new revision without its
    // reason and user.
    SqliteTransaction transaction(m_db);
    // The first save inserts the row and later ones overwrite it. The widgets are stored as JSON
    // text, which stored() parses again.
    SqliteStatement write = m_db.prepare(
        "INSERT INTO presentations (business, accent, widgets, revision) VALUES (?, ?, ?, ?)"
        " ON CONFLICT (business) DO UPDATE SET accent = excluded.accent,"
        " widgets = excluded.widgets, revision = excluded.revision");
    write.bind(1, business).bind(2, accent).bind(3, json_value::toBytes(textArray(widgets))).bind(4, revision);
    write.run();
    SqliteStatement change = m_db.prepare(
        "INSERT INTO presentation_changes (business, revision, user_id, reason, changed_at)"
        " VALUES (?, ?, ?, ?, ?)");
    change.bind(1, business).bind(2, revision).bind(3, userId).bind(4, reason).bind(5, at);
    change.run();
    transaction.commit();
    // Reading back after the commit answers what is now stored, in the same form as a plain read
    // and with the new revision for the client's next save.
    return presentation(business);
}
