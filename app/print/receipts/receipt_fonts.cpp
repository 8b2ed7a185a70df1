/*
 * Loads font bytes into Qt's font database and remembers the resulting family name in one
 * process-wide table keyed by the bytes themselves. Registration runs each font through familyOf,
 * while the lookup reads the same table and loads nothing, so it yields families only once both
 * fonts have been registered. One mutex guards the table on both paths.
 */
#include "print/receipts/receipt_fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include "base/util/app_error.h"

namespace {

// Font data already registered, with the family it registered. Lookups come from worker
// threads while the main thread may register, hence the lock.
struct Registry {
    QMutex mutex;
    QHash<QByteArray, QString> families;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

QString familyOf(const QByteArray &font, const char *role)
{
    Registry &reg = registry();
    {
        QMutexLocker lock(&reg.mutex);
        const auto found = reg.families.constFind(font);
        if (found != reg.families.constEnd())
            return *found;
    }
    // Empty data takes the id -1 without asking Qt, so it ends in the same error as data Qt
    // rejects. Nothing is stored on failure, and a later call tries again.
    const int id = font.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(font);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw AppError(QStringLiteral("The receipt's %1 font could not be loaded.")
                           .arg(QLatin1String(role)));
    QMutexLocker lock(&reg.mutex);
    reg.families.insert(font, families.first());
    return families.first();
}

}  // namespace

ReceiptFontFamilies registerReceiptFonts(const QByteArray &regular, const QByteArray &bold)
{
    return {familyOf(regular, "regular"), familyOf(bold, "bold")};
}

std::optional<ReceiptFontFamilies> registeredReceiptFonts(const QByteArray &regular,
                                                          const QByteArray &bold)
{
    Registry &reg = registry();
    QMutexLocker lock(&reg.mutex);
    const auto r = reg.families.constFind(regular);
    const auto b = reg.families.constFind(bold);
    if (r == reg.families.constEnd() || b == reg.families.constEnd())
        return std::nullopt;
    // The iterators point into the shared hash, so the names are copied out while the lock is
    // still held.
    return ReceiptFontFamilies{*r, *b};
}
