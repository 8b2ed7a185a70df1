#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/desk_kit/desk_write.h"
#include "base/util/json.h"
#include "base/util/compact_list.h"

class Api;

// One menu choice group being made or changed. A new group gets its id when the editor opens and
// one new option; an existing group keeps its id and its main menu item. The body is frozen at
// the first save whose minimum and maximum are whole numbers; every retry sends it unchanged
// until the editor closes.
class ChoiceGroupEditor {
public:
    static constexpr int MaxOptions = 20;

    ChoiceGroupEditor(std::shared_ptr<Api> api, CompactList products, std::optional<Json> group);

    bool existing() const { return m_existing; }
    const CompactList &products() const { return m_products; }
    QString title() const;
    const std::optional<QString> &mainProduct() const { return m_mainProduct; }
    // Sets the main menu item (new groups only) and drops it as an extra from every option.
    void chooseMainProduct(const QString &product);
    QString name;
    QString minimum;
    QString maximum;
    bool available = true;
    Json &options() { return m_options; }
    const Json &options() const { return m_options; }
    void setOptionExtra(int index, std::optional<QString> product);
    bool canAddOption() const;
    void addOption();
    void removeOption(int index);
    // The products an option may add: every editor product except the main menu item, as last
    // made by prepareExtraChoices (all products before).
    const CompactList &extraChoices() const { return m_extras; }
    // Makes the extra choices for the current main menu item on a worker (a copy of a catalogue of
    // a hundred thousand products takes longer than a frame). True when they were made again; false
    // when they were already made for it, or the main menu item changed meanwhile.
    static QCoro::Task<bool> prepareExtraChoices(std::shared_ptr<ChoiceGroupEditor> editor);

    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    bool locked() const { return m_write->locked(); }

    Json body() const;
    QCoro::Task<bool> save();

    static QString productLabel(const Json &product);

private:
    static Json newOption();

    std::shared_ptr<Api> m_api;
    CompactList m_products;
    bool m_existing;
    Json m_revision;
    QString m_groupId;
    std::optional<QString> m_mainProduct;
    Json m_options = Json::array();
    std::shared_ptr<DeskWrite> m_write;
    CompactList m_extras;
    std::optional<QString> m_extrasWithout;
};
