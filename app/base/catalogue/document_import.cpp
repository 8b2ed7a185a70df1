/*
 * Keeps the state of a document import, from a chosen file or typed table through editable rows to
 * one commit on the server, and stores it as a local draft. restore() brings back the draft, the
 * suppliers and the prepared products; chooseFile(), recognize() and parseTable() fill the rows
 * through replaceRows(). Edits go through edited(), which withdraws the review and delays a save.
 * commit() stores its request body in the draft before sending and drops it only on success or a
 * definite refusal. After a wait, the coroutines ask stillSame() before they touch members again.
 */
#include "base/catalogue/document_import.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/net/api.h"
#include "base/net/http_failure.h"
#include "base/session/request_scope.h"
#include "base/store/local_store.h"
#include "base/util/clock.h"
#include "base/util/compact_list_builder.h"
#include "base/util/format_error.h"

namespace {

// Null means no choice, while an empty string stays a present, empty value; optionalJson() is the
// way back.
std::optional<QString> optionalText(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    return json::text(value);
}

Json optionalJson(const std::optional<QString> &text)
{
    return text ? Json(json::toStd(*text)) : Json();
}

// Whether a stored draft has the shape this page writes: an object whose rows are objects and
// whose pending commit is an object or null. A draft of another shape is not half applied.
bool readableDraft(const Json &draft)
{
    if (!draft.is_object())
        return false;
    const Json &rows = json::at(draft, "rows");
    if (!rows.is_null() && !rows.is_array())
        return false;
    if (rows.is_array()) {
        for (const Json &row : rows) {
            if (!row.is_object())
                return false;
        }
    }
    const Json &pending = json::at(draft, "pending");
    return pending.is_null() || pending.is_object();
}

// What the file step makes of the chosen bytes, off the user-interface thread: the document as
// Base64 and, for a text table, its text and rows (or why they could not be read).
struct ReadDocument {
    QString content;
    std::optional<QString> text;
    std::optional<Json> rows;
    // Carried as a value rather than thrown, so the page can still keep the Base64 content when
    // the table could not be read.
    std::exception_ptr failure;
};

// The Base64 is made before the table is tried, so it survives a failed read. Only the last
// extension counts, in either case: "list.CSV" is read as a table, "list.csv.pdf" is only encoded.
ReadDocument readDocument(const QString &name, const QByteArray &bytes)
{
    ReadDocument read;
    read.content = QString::fromLatin1(bytes.toBase64());
    static const QRegularExpression table(QStringLiteral("\\.(csv|tsv|txt)$"), QRegularExpression::CaseInsensitiveOption);
    if (!table.match(name).hasMatch())
        return read;
    try {
        // Stateless makes a sequence cut off at the end of the bytes an error instead of input
        // held back for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode() is lazy: the conversion happens when its result becomes a QString, so the type
        // must be spelled out here for hasError() to know the outcome.
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            throw FormatError(QStringLiteral("This file is not UTF-8 text. Save it as CSV UTF-8 and choose it again."));
        // A byte-order mark at the start is no part of the header.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // Set before the rows are parsed, so a table that fails to parse still reaches the text
        // field, where it can be corrected.
        read.text = text;
        read.rows = import_text::importTextRows(text);
    } catch (...) {
        read.failure = std::current_exception();
    }
    return read;
}

// Tells whether a failure proves that the server refused the commit. A 422 does; a 500, a 409, an
// HttpFailure without a status or another kind of exception does not, and the pending body is then
// kept for a retry.
bool releasesPending(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure &http) {
        const std::optional<int> status = http.status();
        return status && (*status == 400 || *status == 403 || *status == 404 || *status == 422);
    } catch (...) {
        return false;
    }
}

}  // namespace

DocumentImport::DocumentImport(Inputs inputs, QObject *parent) : QObject(parent), m_inputs(std::move(inputs))
{
    if (!m_inputs.describe)
        m_inputs.describe = describeFunction();
    // restore() takes the size and first entry of this value, so anything but an array becomes an
    // empty one.
    if (!m_inputs.branches.is_array())
        m_inputs.branches = Json::array();
    // The worker gets its own copy of the product list and touches no member. The matcher is given
    // the whole list, while the list offered for choosing leaves out archived products.
    m_preparing = QtConcurrent::run([products = m_inputs.products]() -> std::shared_ptr<const Prepared> {
        return std::make_shared<const Prepared>(Prepared{
            ProductMatcher(products),
            CompactListBuilder::kept(products, [](const CompactRecord &product) { return !product.isTrue("archived"); }),
        });
    });
    m_saveTimer = Clock::instance().createTimer();
    connect(m_saveTimer.get(), &ClockTimer::timeout, this, [this] { save(); });
    // An edit made just before the application quits is kept like one made before closing.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &DocumentImport::flush);
}

DocumentImport::~DocumentImport()
{
    // Closing the page keeps an edit made in its last moments.
    flush();
    // Blocks until the worker is done, so no preparation is still running once the page is gone.
    m_preparing.waitForFinished();
}

// Returns the check a coroutine makes after each wait, and must be called before the first one,
// since it captures the page and session as they are now. Without an Api only the page's own life
// matters; the returned function holds a QPointer, so it can be called after the page is
// destroyed.
std::function<bool()> DocumentImport::stillSame()
{
    if (!m_inputs.api) {
        const QPointer<DocumentImport> self(this);
        return [self] { return !self.isNull(); };
    }
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    return [scope] { return scope.stillSame(); };
}

// The server's address is part of the key, so drafts for two servers do not overwrite each other.
QString DocumentImport::draftKey() const
{
    return QStringLiteral("document-import:") + (m_inputs.api ? m_inputs.api->baseUrl() : QString());
}

QString DocumentImport::withDraftNotice(QString text) const
{
    // While an unreadable draft is kept nothing is saved: every message says so.
    if (!m_draftUnreadable)
        return text;
    // The notice goes on a line of its own below the message, or stands alone when the message is
    // empty.
    return text.isEmpty() ? m_unreadableNotice : text + u'\n' + m_unreadableNotice;
}

QString DocumentImport::describe(const std::exception_ptr &failure) const
{
    return m_inputs.describe(failure);
}

void DocumentImport::setWarning(QString warning)
{
    m_warning = withDraftNotice(std::move(warning));
    Q_EMIT changed();
}

// Every edit: the review is asked for again and the draft is saved once the edits pause.
void DocumentImport::edited()
{
    m_reviewed = false;
    // Restarting the timer pushes the save back with each edit, so a run of keystrokes ends in one
    // write.
    m_saveTimer->stop();
    m_saveTimer->start(std::chrono::milliseconds(SaveDelayMs), false);
    Q_EMIT changed();
}

void DocumentImport::flush()
{
    // An idle timer means no edit is waiting to be written.
    if (!m_saveTimer->isActive())
        return;
    m_saveTimer->stop();
    // The store queues the write at once; it completes on its own thread.
    save();
}

void DocumentImport::setMode(const QString &mode)
{
    // Setting the same mode again is no edit and leaves the review standing.
    if (!inputsOpen() || mode == m_mode)
        return;
    m_mode = mode;
    edited();
}

void DocumentImport::setBranch(std::optional<QString> branch)
{
    if (!inputsOpen())
        return;
    m_branch = std::move(branch);
    edited();
}

void DocumentImport::setSupplier(std::optional<QString> supplier)
{
    if (!inputsOpen())
        return;
    m_supplier = std::move(supplier);
    edited();
}

void DocumentImport::setInvoice(const QString &invoice)
{
    if (!inputsOpen() || invoice == m_invoice)
        return;
    m_invoice = invoice;
    edited();
}

void DocumentImport::setText(const QString &text)
{
    if (!inputsOpen() || text == m_text)
        return;
    m_text = text;
    edited();
}

void DocumentImport::setRowField(std::size_t row, qsizetype field, const QString &text)
{
    // The bounds come first, because the comparison after them reads the row. Unchanged text is
    // ignored, so a field that merely reports its content again does not withdraw the review.
    if (!inputsOpen() || row >= m_rows.size() || field < 0 || field >= ImportRow::FieldCount
        || m_rows[row].field(field) == text)
        return;
    m_rows[row].setField(field, text);
    edited();
}

// Links a row to an offered product and overwrites its descriptive fields and selling prices with
// the product's. No id removes the link but leaves the copied texts in the row. An id that is not
// offered changes nothing, which is also the case until restore() has filled m_offered.
void DocumentImport::chooseProduct(std::size_t row, std::optional<QString> productId)
{
    if (!inputsOpen() || row >= m_rows.size())
        return;
    ImportRow &target = m_rows[row];
    if (!productId) {
        target.setProduct(std::nullopt);
        edited();
        return;
    }
    const std::optional<CompactRecord> product = m_offered.find(*productId);
    if (!product)
        return;
    target.setProduct(*productId);
    for (const char *field : {"name", "sku", "barcode", "unit", "selling_price", "minimum_price"})
        target.setField(QString::fromLatin1(field), product->text(field));
    // The cost on the document outranks the catalogue's: a unit cost of 12.50 stays, and only an
    // empty one takes the product's buying price.
    if (target.field(QStringLiteral("unit_cost")).isEmpty())
        target.setField(QStringLiteral("unit_cost"), product->text("buying_price"));
    edited();
}

void DocumentImport::deleteRow(std::size_t row)
{
    if (!inputsOpen() || row >= m_rows.size())
        return;
    // Later rows move up, so an index held by a caller is stale after this: with three rows,
    // deleting row 1 turns row 2 into row 1.
    m_rows.erase(m_rows.begin() + std::ptrdiff_t(row));
    edited();
}

void DocumentImport::addRow()
{
    if (!canAddRow())
        return;
    m_rows.emplace_back();
    edited();
}

void DocumentImport::parseTable()
{
    if (!inputsOpen())
        return;
    try {
        // Parsed into a local first: text that cannot be read throws here and leaves the present
        // rows alone. On success all of them are replaced, hand edits included.
        const Json rows = import_text::importTextRows(m_text);
        replaceRows(rows);
        edited();
    } catch (...) {
        setWarning(describe(std::current_exception()));
    }
}

void DocumentImport::setConsent(bool consent)
{
    // Consent is not part of draft(), so no save is scheduled.
    m_consent = consent;
    Q_EMIT changed();
}

void DocumentImport::setReviewed(bool reviewed)
{
    m_reviewed = reviewed;
    Q_EMIT changed();
}

// Replaces all rows with the given objects, skipping entries that are not objects; anything but an
// array just empties the list. A row without a product is matched against the catalogue, and one
// that stays unmatched without a SKU receives a generated one. The review is withdrawn, but saving
// and announcing the change are left to the caller.
void DocumentImport::replaceRows(const Json &rowObjects)
{
    m_rows.clear();
    // Null until restore() has finished; rows are then taken without matching.
    const ProductMatcher *matcher = m_prepared ? &m_prepared->matcher : nullptr;
    if (rowObjects.is_array()) {
        for (const Json &given : rowObjects) {
            if (!given.is_object())
                continue;
            Json row = given;
            if (json::at(row, "product").is_null() && matcher) {
                if (const std::optional<std::size_t> match = matcher->match(row)) {
                    // The match is an index into the matcher's own product list, so it must not be
                    // used on m_offered, where archived products are missing.
                    const CompactRecord product = matcher->products()[*match];
                    row["product"] = json::toStd(product.id());
                    // Only the link and the unit come from the matched product; names, prices and
                    // SKU stay as the document gave them.
                    row["unit"] = json::toStd(product.text("unit"));
                }
            }
            if (json::at(row, "product").is_null() && json::textAt(row, "sku").trimmed().isEmpty()) {
                // Id128 gives 32 hex digits without braces or dashes, of which 12 are kept, as in
                // IMP-4F0C9A7D21BE. A row linked to a product is left without a SKU if it had
                // none.
                const QString hex = QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
                row["sku"] = json::toStd(QStringLiteral("IMP-") + hex);
            }
            m_rows.emplace_back(row);
        }
    }
    m_reviewed = false;
}

// The keys here are the ones restore() reads and clearedDraft() writes, so a new field has to be
// added in all three places.
Json DocumentImport::draft() const
{
    Json rows = Json::array();
    for (const ImportRow &row : m_rows)
        rows.push_back(row.json());
    return Json{
        {"mode", json::toStd(m_mode)},
        {"filename", json::toStd(m_filename)},
        {"content", json::toStd(m_content)},
        {"branch", optionalJson(m_branch)},
        {"supplier", optionalJson(m_supplier)},
        {"invoice", json::toStd(m_invoice)},
        {"text", json::toStd(m_text)},
        {"rows", std::move(rows)},
        {"pending", m_pending ? *m_pending : Json()},
    };
}

// Works from its arguments alone, because commit() calls it when the page may already be
// destroyed. Mode, branch and supplier are kept for the next document; the rest is emptied.
Json DocumentImport::clearedDraft(const QString &mode, const std::optional<QString> &branch,
                                  const std::optional<QString> &supplier)
{
    return Json{
        {"mode", json::toStd(mode)},
        {"filename", ""},
        {"content", ""},
        {"branch", optionalJson(branch)},
        {"supplier", optionalJson(supplier)},
        {"invoice", ""},
        {"text", ""},
        {"rows", Json::array()},
        {"pending", Json()},
    };
}

QCoro::Task<> DocumentImport::save()
{
    // An unreadable draft may hold a commit whose outcome is unknown: nothing replaces it until
    // the user discards it.
    if (m_draftUnreadable || !m_inputs.store)
        co_return;
    // The draft is built now, before the wait, so later edits are not part of this write.
    QCoro::Task<> storing = m_inputs.store->cache(m_inputs.scope, draftKey(), draft());
    co_await std::move(storing);
}

// Loads in a fixed order: the draft, a default branch, the suppliers, then the products prepared
// on the worker. A failure in the draft or the suppliers becomes a warning and the later steps
// still run; m_loading ends only after the last one.
QCoro::Task<> DocumentImport::restore()
{
    const std::function<bool()> same = stillSame();
    try {
        if (m_inputs.store) {
            QCoro::Task<std::optional<Json>> reading = m_inputs.store->read(m_inputs.scope, draftKey());
            std::optional<Json> stored;
            try {
                // This inner try keeps a failed read apart from a failed supplier request: it
                // blocks saving, but the suppliers are still fetched.
                stored = co_await std::move(reading);
            } catch (...) {
                if (!same())
                    co_return;
                m_draftUnreadable = true;
                m_unreadableNotice = QString::fromLatin1(UnreadableDraftText).arg(describe(std::current_exception()));
                m_warning = m_unreadableNotice;
            }
            if (!same())
                co_return;
            // A null value is what a cleared cache entry holds: no draft.
            if (stored && stored->is_null())
                stored.reset();
            if (stored && !readableDraft(*stored)) {
                m_draftUnreadable = true;
                m_unreadableNotice = QString::fromLatin1(UnreadableDraftText)
                                         .arg(QStringLiteral("it is not a draft this version of TAVOLY POS wrote."));
                m_warning = m_unreadableNotice;
            } else if (stored) {
                const Json &draft = *stored;
                m_mode = json::at(draft, "mode").is_null() ? QStringLiteral("products") : json::textAt(draft, "mode");
                m_filename = json::textAt(draft, "filename");
                m_content = json::textAt(draft, "content");
                m_invoice = json::textAt(draft, "invoice");
                m_text = json::textAt(draft, "text");
                m_branch = optionalText(json::at(draft, "branch"));
                m_supplier = optionalText(json::at(draft, "supplier"));
                m_rows.clear();
                // Stored rows are taken as they are, not through replaceRows(), so they are
                // neither matched again nor given new SKUs.
                for (const Json &row : json::at(draft, "rows"))
                    m_rows.emplace_back(row);
                if (json::at(draft, "pending").is_object()) {
                    m_pending = json::at(draft, "pending");
                    // A commit with an unknown outcome was reviewed before it was sent, so it
                    // comes back as reviewed and the same body can be sent again.
                    m_reviewed = true;
                }
            }
        }
        // With a single branch there is nothing to choose; a branch from the draft takes
        // precedence.
        if (!m_branch && m_inputs.branches.size() == 1)
            m_branch = json::textAt(m_inputs.branches.at(0), "id");
        // Shows the draft already now, without waiting for the network.
        Q_EMIT changed();
        if (m_inputs.api) {
            QCoro::Task<Json> listing = m_inputs.api->list(QString::fromLatin1(SuppliersPath));
            Json suppliers = co_await std::move(listing);
            if (!same())
                co_return;
            m_suppliers = suppliers.is_array() ? std::move(suppliers) : Json::array();
        }
    } catch (...) {
        if (!same())
            co_return;
        const QString failure = QString::fromLatin1(SuppliersFailedText) + describe(std::current_exception());
        // Added below what is there, since the notice about an unreadable draft may already stand
        // in m_warning.
        m_warning = m_warning.isEmpty() ? failure : m_warning + u'\n' + failure;
    }
    // A copy of the future is awaited, so m_preparing stays valid for the destructor's wait.
    QFuture<std::shared_ptr<const Prepared>> preparing = m_preparing;
    std::shared_ptr<const Prepared> prepared = co_await std::move(preparing);
    if (!same())
        co_return;
    m_prepared = std::move(prepared);
    m_offered = m_prepared->offered;
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<> DocumentImport::chooseFile()
{
    if (!inputsOpen() || !m_inputs.pickFile)
        co_return;
    const std::function<bool()> same = stillSame();
    m_working = true;
    Q_EMIT changed();
    try {
        QCoro::Task<std::optional<PickedFile>> picking = m_inputs.pickFile();
        const std::optional<PickedFile> picked = co_await std::move(picking);
        if (!same())
            co_return;
        // A cancelled picker gives no file, and then only the working flag changes.
        if (picked) {
            // Either size is enough to refuse the file, and the document held before stays as it
            // was.
            if (picked->bytes.size() > MaximumDocumentBytes || picked->size > MaximumDocumentBytes)
                throw FormatError(QString::fromLatin1(TooLargeText));
            // Base64 of 8 MB and the table's text are made on a worker; the page shows it works.
            QFuture<ReadDocument> reading =
                QtConcurrent::run([name = picked->name, bytes = picked->bytes] { return readDocument(name, bytes); });
            ReadDocument read = co_await std::move(reading);
            if (!same())
                co_return;
            m_filename = picked->name;
            m_content = std::move(read.content);
            m_warning = withDraftNotice(QString::fromLatin1(DocumentHeldText));
            m_reviewed = false;
            // Text and rows are replaced only when the file yielded them; a PDF leaves both as
            // they are.
            if (read.text)
                m_text = *read.text;
            if (read.rows)
                replaceRows(*read.rows);
            Q_EMIT changed();
            QCoro::Task<> storing = save();
            co_await std::move(storing);
            if (!same())
                co_return;
            // Raised only after the save, so a table that could not be read is still held as a
            // document while its error replaces the message set above.
            if (read.failure)
                std::rethrow_exception(read.failure);
        }
    } catch (...) {
        if (!same())
            co_return;
        m_warning = withDraftNotice(describe(std::current_exception()));
    }
    m_working = false;
    Q_EMIT changed();
}

QCoro::Task<> DocumentImport::recognize()
{
    if (!canRecognize() || !m_inputs.api)
        co_return;
    const std::function<bool()> same = stillSame();
    m_working = true;
    Q_EMIT changed();
    try {
        const Json body{{"filename", json::toStd(m_filename)}, {"content", json::toStd(m_content)}, {"consent", true}};
        QCoro::Task<Json> sending = m_inputs.api->remotePost(QString::fromLatin1(ExtractPath), body);
        const Json reply = co_await std::move(sending);
        if (!same())
            co_return;
        // Checked before a member changes, so an unreadable answer leaves the present text and
        // rows alone.
        if (!reply.is_object())
            throw FormatError(QStringLiteral("The recognition service's answer could not be read."));
        m_text = json::textAt(reply, "text");
        replaceRows(json::at(reply, "rows"));
        m_warning = withDraftNotice(json::textAt(reply, "warning"));
        Q_EMIT changed();
        QCoro::Task<> storing = save();
        co_await std::move(storing);
        if (!same())
            co_return;
    } catch (...) {
        if (!same())
            co_return;
        m_warning = withDraftNotice(QString::fromLatin1(RecognitionFailedText) + describe(std::current_exception()));
    }
    m_working = false;
    Q_EMIT changed();
}

// Makes a new id on each call, so commit() calls it only when no body is pending: a retry then
// carries the id and rows of the first attempt. The invoice is trimmed here, while the draft keeps
// it as typed.
Json DocumentImport::commitBody() const
{
    Json rows = Json::array();
    for (const ImportRow &row : m_rows)
        rows.push_back(row.json());
    return Json{
        {"id", json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces))},
        {"reviewed", true},
        {"mode", json::toStd(m_mode)},
        {"branch", optionalJson(m_branch)},
        {"supplier", optionalJson(m_supplier)},
        {"invoice", json::toStd(m_invoice.trimmed())},
        {"filename", json::toStd(m_filename)},
        {"rows", std::move(rows)},
    };
}

// For a count of 12 in products mode this gives "Saved 12 product rows. Stock quantities were not
// changed."
QString DocumentImport::successText(const Json &reply) const
{
    return QStringLiteral("Saved ") + json::textAt(reply, "count") + QStringLiteral(" product rows. ")
           + (m_mode == QLatin1String("products") ? QStringLiteral("Stock quantities were not changed.")
                                                   : QStringLiteral("Stock recorded once. Native changes synchronise when connected."));
}

// Sends the reviewed rows as one record, in the order store, send, clear. The body lives in
// m_pending from before the first wait until the outcome is known, so a lost reply leads to a
// retry of the same request rather than a second one with a new id.
QCoro::Task<> DocumentImport::commit()
{
    if (!canCommit() || !m_inputs.api)
        co_return;
    const std::function<bool()> same = stillSame();
    if (!m_pending)
        m_pending = commitBody();
    m_working = true;
    Q_EMIT changed();
    // What a late success needs to clear the stored draft when the page has gone meanwhile.
    const std::shared_ptr<Api> api = m_inputs.api;
    // A plain pointer that this coroutine does not own: the store has to outlive a commit that is
    // still under way.
    LocalStore *const store = m_inputs.store;
    const QString draftScope = m_inputs.scope;
    const QString key = draftKey();
    const Json body = *m_pending;
    // Kept for after the try block, because C++ does not allow co_await inside a catch handler and
    // a refusal needs another save.
    std::exception_ptr failure;
    try {
        // The body is on the device before it leaves: a lost reply can be retried after a restart.
        QCoro::Task<> storing = save();
        co_await std::move(storing);
        if (!same())
            co_return;
        QCoro::Task<Json> sending = api->writeRecord("POST", QString::fromLatin1(CommitPath), body);
        const Json reply = co_await std::move(sending);
        if (!same()) {
            // The commit succeeded although the page or session has changed. The stored draft
            // still holds the pending body, so it is cleared through the copies taken above,
            // without touching a member.
            if (store) {
                const Json cleared = clearedDraft(json::textAt(body, "mode"), optionalText(json::at(body, "branch")),
                                                  optionalText(json::at(body, "supplier")));
                QCoro::Task<> clearing = store->cache(draftScope, key, cleared);
                co_await std::move(clearing);
            }
            co_return;
        }
        // Reset before the save below, so the stored draft no longer offers this commit for a
        // retry.
        m_pending.reset();
        m_content.clear();
        m_filename.clear();
        m_text.clear();
        m_invoice.clear();
        replaceRows(Json::array());
        // The save that follows writes the emptied state at once, so a delayed one is no longer
        // needed.
        m_saveTimer->stop();
        const QString saved = successText(reply);
        QCoro::Task<> clearing = save();
        co_await std::move(clearing);
        if (!same())
            co_return;
        m_warning = saved;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!same())
        co_return;
    if (failure) {
        // Only a definite refusal proves nothing was recorded; anything else keeps the body.
        if (releasesPending(failure)) {
            m_pending.reset();
            // A failure of this save is dropped so that the refusal itself remains the message
            // shown.
            try {
                QCoro::Task<> storing = save();
                co_await std::move(storing);
            } catch (...) {
            }
            if (!same())
                co_return;
        }
        // After a 422 the body is gone and only the description is shown; after a 503 it is still
        // pending and the note on the uncertain outcome follows.
        m_warning = describe(failure) + (m_pending ? QString::fromLatin1(UncertainText) : QString());
    }
    m_working = false;
    Q_EMIT changed();
}

QCoro::Task<> DocumentImport::saveDraft()
{
    if (!canSaveDraft())
        co_return;
    const std::function<bool()> same = stillSame();
    try {
        QCoro::Task<> storing = save();
        co_await std::move(storing);
        if (!same())
            co_return;
        // While an unreadable draft is kept, save() has written nothing, so no success is claimed;
        // the empty text makes setWarning() show the notice alone.
        setWarning(m_draftUnreadable ? QString() : QString::fromLatin1(DraftSavedText));
    } catch (...) {
        if (same())
            setWarning(describe(std::current_exception()));
    }
}

// Gives up the unreadable draft by writing the page's present state over it. Does nothing while
// the page is loading or working.
QCoro::Task<> DocumentImport::discardUnreadableDraft()
{
    if (!m_draftUnreadable || m_working || m_loading)
        co_return;
    // Must be cleared before saveDraft(), because save() writes nothing while it is set.
    m_draftUnreadable = false;
    m_unreadableNotice.clear();
    m_warning.clear();
    Q_EMIT changed();
    QCoro::Task<> saving = saveDraft();
    co_await std::move(saving);
}
