#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/service/stock_serial_choice.h"

class Api;

// The serial picker without its widgets: loads the available units of one product in one branch
// (on opening and on every search) into the StockSerialChoice the dialog draws. One load runs at a
// time; a result that arrives after the owner (the dialog) has gone or was closed is dropped.
class StockSerialPickerModel {
public:
    struct Hooks {
        std::function<void()> changed;       // loading, error or selection changed: redraw
        std::function<void()> unitsChanged;  // a load brought a new list of units: rebuild the rows
    };

    StockSerialPickerModel(std::shared_ptr<Api> api, QString branch, QString product, int quantity,
                           const QObject *owner, Hooks hooks);

    const StockSerialChoice &choice() const { return m_choice; }
    StockSerialChoice &editChoice() { return m_choice; }

    // Loads the units whose serial matches search; does nothing while a load runs.
    QCoro::Task<> load(QString search);

private:
    void changed() const;

    std::shared_ptr<Api> m_api;
    QString m_branch;
    QString m_product;
    StockSerialChoice m_choice;
    const QObject *m_owner;
    Hooks m_hooks;
    bool m_loadRunning = false;
};
