#include "base/hospitality/dining_choices.h"

#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "base/session/list_within.h"
#include "base/session/business_list.h"
#include "base/session/request_scope.h"
#include "base/util/compact_list_builder.h"
#include "base/net/api.h"
#include "base/util/describe.h"

namespace {

// The group editor's products, made on a worker from a catalogue that may be large: no
// serial-tracked product, and an archived one marked as such in its display name.
CompactList offeredToEditor(const CompactList &all)
{
    CompactListBuilder builder(all.columns());
    for (const CompactRecord product : all) {
        if (product.isTrue("serial_tracking"))
            continue;
        if (!product.isTrue("archived")) {
            builder.add(product);
            continue;
        }
        Json copy = product.json();
        const QString display = product.text("display_name");
        copy["display_name"] =
            json::toStd((display.isEmpty() ? product.text("name") : display) + QStringLiteral(" (archived)"));
        builder.add(copy);
    }
    return builder.finish();
}

}  // namespace

DiningChoices::DiningChoices(std::shared_ptr<Api> api, Session *session, Hooks hooks, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_session(session), m_hooks(std::move(hooks)),
      m_products()
{
}

void DiningChoices::redraw()
{
    if (m_hooks.changed)
        m_hooks.changed();
}

QCoro::Task<> DiningChoices::load()
{
    const RequestScope scope(m_api, m_session, this);
    m_loading = true;
    redraw();
    try {
        QCoro::Task<Json> groupsTask = scope.api()->list(QStringLiteral("/api/industry/dining/modifier-groups/?all=true"));
        Json groups = co_await std::move(groupsTask);
        QCoro::Task<CompactList> productsTask = businessList(scope, QStringLiteral("products"));
        const CompactList products = co_await std::move(productsTask);
        QFuture<CompactList> preparing = QtConcurrent::run(offeredToEditor, products);
        CompactList offered = co_await preparing;
        if (scope.stillSame()) {
            m_groups = std::move(groups);
            m_products = std::move(offered);
            m_error.clear();
        }
    } catch (...) {
        if (scope.stillSame())
            m_error = describe(std::current_exception());
    }
    if (scope.ownerAlive()) {
        m_loading = false;
        redraw();
    }
}

QString DiningChoices::cardTitle(const Json &group)
{
    return json::textAt(group, "name") + QStringLiteral(" · ")
           + (json::at(group, "active") == Json(true) ? QStringLiteral("Active") : QStringLiteral("Unavailable"));
}

QString DiningChoices::cardRule(const Json &group)
{
    return json::textAt(group, "product_name") + QStringLiteral(" · Choose ") + json::textAt(group, "minimum")
           + QStringLiteral(" to ") + json::textAt(group, "maximum");
}

QStringList DiningChoices::optionLines(const Json &group)
{
    QStringList lines;
    for (const Json &option : json::at(group, "options")) {
        lines.append(json::textAt(option, "label") + QStringLiteral(" · ")
                     + (json::at(option, "extra_product").is_null()
                            ? QStringLiteral("Preparation only")
                            : QStringLiteral("Extra product quantity ") + json::textAt(option, "quantity")
                                  + QStringLiteral(" per portion")));
    }
    return lines;
}
