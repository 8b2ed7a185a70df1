#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/desk_kit/desk_write.h"
#include "base/util/compact_list.h"
#include "base/util/json.h"

class Api;

// A production recipe, new or as a new revision of one, without its widgets: the finished stock
// product, the yield of one batch and the raw materials with their quantities, all in the
// products' base stock units. Saving always creates a recipe; the platform numbers its revision.
class RecipeForm : public QObject {
    Q_OBJECT
public:
    struct Ingredient {
        QString product;
        QString quantity;
    };

    RecipeForm(std::shared_ptr<Api> api, std::optional<Json> recipe, QObject *parent = nullptr);

    QCoro::Task<> load();

    QString title() const;
    QString name;
    QString yield;
    const std::optional<QString> &output() const { return m_output; }
    // Sets the finished product and drops it from the raw materials.
    void chooseOutput(const QString &product);
    const QList<Ingredient> &ingredients() const { return m_ingredients; }
    bool holds(const QString &product) const;
    void tick(const QString &product, bool ticked);
    void setQuantity(const QString &product, const QString &quantity);

    // The stock items offered: not services, not archived.
    // The products a recipe may use: goods that are not archived.
    const CompactList &products() const { return m_products; }
    bool loading() const { return m_loading; }
    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    bool saving() const { return m_write->saving(); }
    bool locked() const { return m_write->locked(); }
    bool canSave() const { return !saving() && !m_loading && !m_products.empty(); }
    QString saveText() const { return m_write->buttonText(); }
    QString error() const { return m_write->error().value_or(m_loadError); }
    const QString &recipeId() const { return m_write->clientId(); }

    QCoro::Task<bool> save();

private:
    std::shared_ptr<Api> m_api;
    std::optional<QString> m_output;
    QList<Ingredient> m_ingredients;
    CompactList m_products;
    bool m_loading = true;
    bool m_revising;
    QString m_loadError;
    std::shared_ptr<DeskWrite> m_write;
};
