#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "base/util/json.h"

// Which modules a business runs in which branch: a branch may run the rentals desk while
// another does not. Desks build one from each workspace reply they load and use it to offer
// only the branches where a module is on and to hide actions whose module is on nowhere.
//
// The value never changes once built. Malformed input never fails: whatever cannot be read
// simply switches nothing on.
class BranchAccess {
public:
    // Nothing switched on anywhere.
    BranchAccess() = default;

    // Reads the workspace reply's "branch_modules" (branch id → array of module keys). A reply
    // that is not an object, or whose "branch_modules" is not an object, switches nothing on.
    static BranchAccess fromWorkspace(const Json &workspace);
    // The same from the "branch_modules" value alone, as the Session keeps it.
    static BranchAccess fromBranchModules(const Json &branchModules);

    // True only when the branch is known and runs the module. The branch is a branch id as
    // text or number; null (no branch) and any other type give false.
    bool allows(const Json &branch, const QString &module) const;
    bool allows(const QString &branch, const QString &module) const;
    // True when at least one branch runs the module.
    bool any(const QString &module) const;

private:
    QHash<QString, QStringList> m_modules;
};
