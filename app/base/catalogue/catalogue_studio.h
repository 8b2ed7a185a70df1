#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/records/record_search_index.h"
#include "base/util/compact_list.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class Session;

// The catalogue studio's model: every product and service of the business, the workspace's
// modules that switch the set-up actions on, the search over the items and the one wrapper
// through which every set-up action runs. Widget-free; the page shows it and forwards input.
//
// The item list can hold a hundred thousand records: it stays a compact list (one arena of the
// platform's JSON text), filtered through the search index's prepared texts, and a record
// becomes a Json only when its card is built.
class CatalogueStudio : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<Api> api;
        Session *session = nullptr;  // for the sign-in check; none in some tests
        DescribeFunction describe;
        std::function<QCoro::Task<>()> refreshSession;
    };

    // The set-up actions of one item card, in the order the card shows them.
    enum class ItemAction { Specifications, UploadPhoto, ManagePhotos, Batches, SellingUnits, Consumables };

    static constexpr const char *WorkspacePath = "/api/industry/workspace/";
    static constexpr const char *ItemsPath = "/api/products/";
    static constexpr const char *OwnerHint
        = "Your TAVOLY owner can enable services and catalogue photographs for this business.";

    explicit CatalogueStudio(Inputs inputs, QObject *parent = nullptr);

    const std::shared_ptr<Api> &api() const { return m_inputs.api; }
    Session *session() const { return m_inputs.session; }
    const DescribeFunction &describe() const { return m_inputs.describe; }

    const CompactList &items() const { return m_items; }
    const QSet<QString> &modules() const { return m_modules; }
    bool hasModule(const QString &module) const { return m_modules.contains(module); }
    bool busy() const { return m_busy; }
    const QString &errorText() const { return m_error; }

    // The header's buttons and the owner's hint.
    bool offersAddService() const { return hasModule(QStringLiteral("services")); }
    bool offersCatalogueFields() const { return hasModule(QStringLiteral("catalogue_fields")); }
    bool showsOwnerHint() const { return m_modules.isEmpty() && m_error.isEmpty(); }
    // The actions of one item's card; "Batches and stock losses" only while the batch dialog is
    // connected (batchStockAvailable).
    QList<ItemAction> actionsFor(const Json &item, bool batchStockAvailable) const;
    static bool isService(const Json &item);

    // The search field's raw text; the items it lets through, in list order.
    void setSearchText(const QString &text);
    const QString &searchText() const { return m_searchText; }
    const RecordSelection &shownItems();
    // "3 of 120 items".
    QString countLine();

    // Reads the workspace and every item at once; a failure keeps what was there and shows the
    // error. Not serialised with run(): the reply that arrives last wins.
    QCoro::Task<> load();
    // Runs one set-up action: nothing while another runs; otherwise the action, then the
    // Session's refresh, then a load. A failing action or refresh shows its error and skips the
    // rest.
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);

    // Photograph replacements whose outcome is not yet a success, by photo id: kept for the
    // page's life, so they outlive the photographs dialog.
    QHash<QString, Json> &pendingPhotoReplacements() { return m_pendingPhotos; }

    // For tests and the page's first paint: items as a list.
    void setItemsForTest(CompactList items, QSet<QString> modules);

Q_SIGNALS:
    void changed();

private:
    Inputs m_inputs;
    CompactList m_items;
    QSet<QString> m_modules;
    QString m_searchText;
    RecordSearchIndex m_index;
    bool m_busy = false;
    QString m_error;
    QHash<QString, Json> m_pendingPhotos;
};
