/*
 * Turns a "branch_modules" object into a lookup from branch id to module keys and answers whether
 * a module is on. Both ways of building one end in fromBranchModules, which fills the map; the
 * queries afterwards only read it. A Json branch is first brought to the key's text form, so 7 and
 * "7" find the same entry.
 */
#include "base/session/branch_access.h"

#include <optional>

namespace {

// A branch id as the map's keys are written: numbers (from platforms that send ids as
// numbers) become their decimal text.
std::optional<QString> branchKey(const Json &branch)
{
    if (branch.is_string())
        return json::toQString(branch.get_ref<const std::string &>());
    if (branch.is_number())
        return json::text(branch);
    return std::nullopt;
}

}  // namespace

BranchAccess BranchAccess::fromWorkspace(const Json &workspace)
{
    return fromBranchModules(json::at(workspace, "branch_modules"));
}

BranchAccess BranchAccess::fromBranchModules(const Json &branchModules)
{
    BranchAccess access;
    if (!branchModules.is_object())
        return access;
    for (const auto &[branch, modules] : branchModules.items()) {
        // A value that is not an array drops its branch, while a non-string element inside an
        // array is passed over alone: ["rentals", 7] still yields "rentals".
        if (!modules.is_array())
            continue;
        QStringList keys;
        for (const Json &module : modules) {
            if (!module.is_string())
                continue;
            const QString key = json::toQString(module.get_ref<const std::string &>());
            if (!keys.contains(key))
                keys.append(key);
        }
        access.m_modules.insert(json::toQString(branch), keys);
    }
    return access;
}

bool BranchAccess::allows(const Json &branch, const QString &module) const
{
    const std::optional<QString> key = branchKey(branch);
    // Dereferencing gives a QString, which selects the text overload below instead of calling this
    // one again.
    return key && allows(*key, module);
}

bool BranchAccess::allows(const QString &branch, const QString &module) const
{
    const auto found = m_modules.constFind(branch);
    return found != m_modules.constEnd() && found->contains(module);
}

bool BranchAccess::any(const QString &module) const
{
    for (const QStringList &modules : m_modules) {
        if (modules.contains(module))
            return true;
    }
    return false;
}
