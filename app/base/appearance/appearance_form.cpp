/*
 * Holds the choices for the workspace appearance and turns them into a save request. useLoaded()
 * replaces the presentation and the choices together, setWidget() edits the chosen keys, and
 * freeze() builds the request from them once. The request then stays as it is until useLoaded() or
 * useSaved() drops it.
 */
#include "base/appearance/appearance_form.h"

#include <QRegularExpression>
#include <QUuid>

#include "base/util/format_error.h"

namespace {

constexpr const char *Lists[] = {"palettes", "widgets", "available_widgets"};

bool hasList(const Json &presentation, const char *key)
{
    const Json &value = json::at(presentation, key);
    // "widgets" is a plain array of keys, while the other two lists map a key to its name. The
    // string_view makes this a comparison of characters; two bare pointers would compare
    // addresses.
    return std::string_view(key) == "widgets" ? value.is_array() : value.is_object();
}

}  // namespace

QList<AppearanceForm::Palette> AppearanceForm::palettes() const
{
    QList<Palette> result;
    if (!m_loaded)
        return result;
    for (const auto &[key, name] : json::at(*m_loaded, "palettes").items()) {
        const QString accent = json::toQString(key);
        result.append({accent, json::text(name), colourOf(accent)});
    }
    return result;
}

QList<AppearanceForm::Widget> AppearanceForm::availableWidgets() const
{
    QList<Widget> result;
    if (!m_loaded)
        return result;
    for (const auto &[key, name] : json::at(*m_loaded, "available_widgets").items())
        result.append({json::toQString(key), json::text(name)});
    return result;
}

// Ticking a key twice adds it once, which also drops repeats in a loaded list. Unticking and
// ticking again moves it to the end: from a, b, doing so with a gives b, a.
void AppearanceForm::setWidget(const QString &key, bool shown)
{
    if (!shown)
        m_widgets.removeAll(key);
    else if (!m_widgets.contains(key))
        m_widgets.append(key);
}

void AppearanceForm::useLoaded(const Json &presentation)
{
    for (const char *key : Lists) {
        if (!hasList(presentation, key))
            throw FormatError(QStringLiteral("The platform's workspace appearance could not be read: "
                                             "its palettes or dashboard widgets are missing."));
    }
    m_loaded = presentation;
    m_widgets.clear();
    for (const Json &key : presentation.at("widgets"))
        setWidget(json::text(key), true);
    const QString accent = json::textAt(presentation, "accent");
    // An accent that is not among the offered palettes falls back to the empty text.
    m_accent = presentation.at("palettes").contains(json::toStd(accent)) ? accent : QString();
    m_frozen.reset();
}

void AppearanceForm::useSaved(const Json &presentation)
{
    // Starts from the reply, so its revision is taken over, and borrows only the lists it lacks.
    // Without them palettes() and availableWidgets() would have nothing to show after a short
    // reply.
    Json shown = presentation;
    for (const char *key : Lists) {
        if (!hasList(shown, key) && m_loaded && hasList(*m_loaded, key))
            shown[key] = m_loaded->at(key);
    }
    m_loaded = std::move(shown);
    m_frozen.reset();
}

bool AppearanceForm::freeze(const QString &reason)
{
    // The new reason is not even looked at: a retry carries the reason and choices of the first
    // attempt.
    if (m_frozen)
        return true;
    const QString trimmed = reason.trimmed();
    if (m_widgets.isEmpty() || trimmed.isEmpty())
        return false;
    Json widgets = Json::array();
    for (const QString &key : m_widgets)
        widgets.push_back(json::toStd(key));
    Json body = Json::object();
    body["operation_id"] = json::toStd(newOperationId());
    body["revision"] = m_loaded ? json::at(*m_loaded, "revision") : Json();
    body["accent"] = json::toStd(m_accent);
    body["widgets"] = std::move(widgets);
    body["reason"] = json::toStd(trimmed);
    m_frozen = std::move(body);
    return true;
}

QString AppearanceForm::newOperationId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::optional<quint32> AppearanceForm::colourOf(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    if (!pattern.match(key).hasMatch())
        return std::nullopt;
    // Puts a fully opaque alpha byte in front: "#1A2B3C" becomes 0xFF1A2B3C.
    return 0xFF000000u | key.mid(1).toUInt(nullptr, 16);
}
