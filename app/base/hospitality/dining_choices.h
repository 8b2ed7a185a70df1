#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/util/json.h"
#include "base/util/compact_list.h"

class Api;
class Session;

// The "Menu choices & extras" page without its widgets: every choice group of the business,
// available or not, and the products the group editor offers.
class DiningChoices : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> changed;
    };

    DiningChoices(std::shared_ptr<Api> api, Session *session, Hooks hooks, QObject *parent = nullptr);

    QCoro::Task<> load();

    const std::shared_ptr<Api> &api() const { return m_api; }
    const Json &groups() const { return m_groups; }
    // The products a group may use: none that is serial-tracked; an archived one is named with
    // " (archived)" after its name.
    const CompactList &editorProducts() const { return m_products; }
    bool loading() const { return m_loading; }
    const QString &error() const { return m_error; }

    static QString cardTitle(const Json &group);
    static QString cardRule(const Json &group);
    static QStringList optionLines(const Json &group);

private:
    void redraw();

    std::shared_ptr<Api> m_api;
    Session *m_session;
    Hooks m_hooks;
    Json m_groups = Json::array();
    CompactList m_products;
    bool m_loading = false;
    QString m_error;
};
