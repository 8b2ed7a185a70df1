/*
 * Holds the fields of one choice group while it is edited and turns them into the body of a single
 * write. The constructor fills them from defaults or from the given record, the setters change
 * them until the write is locked, and save() passes body() to m_write as the builder. The products
 * offered as extras are filtered on a worker thread and swapped in only if the main menu item is
 * still the same.
 */
#include "base/hospitality/choice_group_editor.h"

#include <QRegularExpression>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/desk_kit/confirmed_sender.h"
#include "base/util/app_error.h"
#include "base/util/compact_list_builder.h"

namespace {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

DeskWriteTexts texts()
{
    DeskWriteTexts texts;
    texts.confirm = QStringLiteral("Save");
    texts.retryLine = QStringLiteral("Retry keeps this request. Close and reopen to change it.");
    // The body stays frozen after a refusal too, so the line applies there as well.
    texts.retryLineOnRefusal = true;
    return texts;
}

// Accepts digits with an optional sign, after trimming: " 3 " gives 3, while "2.5" and an empty
// field fail the pattern. A number of 25 digits matches the pattern but overflows, which only ok
// reveals. The range is not checked, so "-1" passes as -1.
Json wholeNumber(const QString &typed, const QString &field)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const long long value = typed.trimmed().toLongLong(&ok);
    if (!pattern.match(typed.trimmed()).hasMatch() || !ok)
        throw AppError(field + QStringLiteral(" must be a whole number."));
    return Json(value);
}

}  // namespace

// m_extras is copied from the member m_products, which is declared earlier and so already filled;
// the parameter has been moved from by then.
ChoiceGroupEditor::ChoiceGroupEditor(std::shared_ptr<Api> api, CompactList products, std::optional<Json> group)
    : m_api(std::move(api)), m_products(std::move(products)), m_existing(group.has_value()),
      m_write(DeskWrite::create(WritePolicy::KeepUntilClosed, texts())), m_extras(m_products)
{
    if (!group) {
        minimum = QStringLiteral("0");
        maximum = QStringLiteral("1");
        m_groupId = m_write->clientId();
        m_options.push_back(newOption());
        return;
    }
    const Json &record = *group;
    m_mainProduct = json::textAt(record, "product");
    name = json::textAt(record, "name");
    // A null limit gets the same default as a new group, 0 or 1.
    minimum = json::at(record, "minimum").is_null() ? QStringLiteral("0") : json::textAt(record, "minimum");
    maximum = json::at(record, "maximum").is_null() ? QStringLiteral("1") : json::textAt(record, "maximum");
    // Only a literal false switches the group off; a null counts as available.
    available = json::at(record, "active") != Json(false);
    if (json::at(record, "options").is_array())
        m_options = json::at(record, "options");
    m_groupId = json::textAt(record, "id");
    m_revision = json::at(record, "revision");
}

Json ChoiceGroupEditor::newOption()
{
    Json option = Json::object();
    option["id"] = json::toStd(newId());
    option["label"] = "";
    option["extra_product"] = nullptr;
    option["quantity"] = "1";
    return option;
}

QString ChoiceGroupEditor::title() const
{
    return m_existing ? QStringLiteral("Edit choice group") : QStringLiteral("New preparation choice group");
}

// With "p1" chosen, an option whose extra is "p1" goes back to null, and one with "p2" keeps it.
void ChoiceGroupEditor::chooseMainProduct(const QString &product)
{
    if (m_existing || locked())
        return;
    m_mainProduct = product;
    for (Json &option : m_options) {
        if (json::textAt(option, "extra_product") == product)
            option["extra_product"] = nullptr;
    }
}

void ChoiceGroupEditor::setOptionExtra(int index, std::optional<QString> product)
{
    // The main menu item is no extra of itself (the choices offered may still hold it for the
    // moment they are being made again).
    const bool extra = product && !product->isEmpty() && product != m_mainProduct;
    m_options[index]["extra_product"] = extra ? Json(json::toStd(*product)) : Json();
}

bool ChoiceGroupEditor::canAddOption() const
{
    return !locked() && int(m_options.size()) < MaxOptions;
}

void ChoiceGroupEditor::addOption()
{
    if (canAddOption())
        m_options.push_back(newOption());
}

// The last option cannot be removed, and an index outside the list is ignored.
void ChoiceGroupEditor::removeOption(int index)
{
    if (!locked() && m_options.size() > 1 && index >= 0 && index < int(m_options.size()))
        m_options.erase(m_options.begin() + index);
}

QString ChoiceGroupEditor::productLabel(const Json &product)
{
    const QString display = json::textAt(product, "display_name");
    return display.isEmpty() ? json::textAt(product, "name") : display;
}

// The shared pointer keeps the editor alive across the wait. At first neither an item nor an
// exclusion is set, so the two compare equal and the full list stays without any work. If the item
// changes from "p1" to "p2" during the work, the list made for "p1" is dropped and the caller has
// to ask again.
QCoro::Task<bool> ChoiceGroupEditor::prepareExtraChoices(std::shared_ptr<ChoiceGroupEditor> editor)
{
    const std::optional<QString> main = editor->m_mainProduct;
    if (main == editor->m_extrasWithout)
        co_return false;
    // The worker gets copies of the list and the id, so it never reads the editor while the UI
    // thread changes it.
    QFuture<CompactList> making = QtConcurrent::run([products = editor->m_products, main] {
        const std::string without = main ? main->toStdString() : std::string();
        return CompactListBuilder::kept(
            products, [&](const CompactRecord &product) { return !main || product.view("id") != without; });
    });
    // Waiting on a void future only tells that the work is done; the list is then moved out of
    // making instead of being copied.
    const QFuture<void> made(making);
    co_await made;
    if (editor->m_mainProduct != main)
        co_return false;
    editor->m_extras = making.takeResult();
    editor->m_extrasWithout = main;
    co_return true;
}

// Throws AppError when a limit is not a whole number. The revision goes along only for an existing
// group, exactly as it was read.
Json ChoiceGroupEditor::body() const
{
    Json group = Json::object();
    group["id"] = json::toStd(m_groupId);
    group["product"] = m_mainProduct ? Json(json::toStd(*m_mainProduct)) : Json();
    group["name"] = json::toStd(name.trimmed());
    group["minimum"] = wholeNumber(minimum, QStringLiteral("Minimum choices"));
    group["maximum"] = wholeNumber(maximum, QStringLiteral("Maximum choices"));
    group["active"] = available;
    group["options"] = m_options;
    if (m_existing)
        group["revision"] = m_revision;
    return group;
}

// Creating and changing use the same address; the method and the id in the body tell them apart.
QCoro::Task<bool> ChoiceGroupEditor::save()
{
    auto awaited = m_write->submit([this] { return body(); },
                                       confirmedSender(m_api, m_existing ? "PUT" : "POST",
                                                       QStringLiteral("/api/industry/dining/modifier-groups/")));
    co_return co_await std::move(awaited);
}
