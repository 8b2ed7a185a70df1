#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "base/util/json.h"

// The state of the workspace appearance page without its widgets: the presentation last
// received, the accent and dashboard widgets chosen, and the save request once it is built.
//
// A built save request is frozen: until a save succeeds or a reload replaces what is shown, it
// is sent again exactly as it was, with the same operation id and revision, so a save whose
// outcome is unknown can only ever be applied once and never turns into a second change.
class AppearanceForm {
public:
    static constexpr const char *IncompleteText =
        "Choose at least one dashboard widget and enter a reason.";

    struct Palette {
        QString key;                 // the accent it stands for, normally #RRGGBB
        QString name;
        std::optional<quint32> colour;  // 0xAARRGGBB (a QRgb); none when the key is not #RRGGBB
    };
    struct Widget {
        QString key;
        QString name;
    };

    bool hasLoaded() const { return m_loaded.has_value(); }
    const std::optional<Json> &loaded() const { return m_loaded; }
    // The palettes and widgets the loaded presentation offers, in its order.
    QList<Palette> palettes() const;
    QList<Widget> availableWidgets() const;

    // The empty text is the industry default.
    const QString &accent() const { return m_accent; }
    void chooseAccent(const QString &accent) { m_accent = accent; }
    // The chosen widget keys in the order they were ticked.
    const QStringList &widgets() const { return m_widgets; }
    void setWidget(const QString &key, bool shown);

    const std::optional<Json> &frozenRequest() const { return m_frozen; }
    bool isFrozen() const { return m_frozen.has_value(); }

    // A load reply: becomes what is shown, with its accent (when offered) and widgets chosen;
    // any frozen request is released. Throws FormatError for a reply without the palettes,
    // widgets and widgets offered, and then changes nothing.
    void useLoaded(const Json &presentation);
    // A successful save's reply: the next save carries its revision. The choices stay; a list
    // the reply leaves out is kept from what was shown.
    void useSaved(const Json &presentation);

    // Freezes a new request from the choices and the reason, unless one is frozen already.
    // False, with nothing frozen, when no widget is chosen or the reason is blank.
    bool freeze(const QString &reason);

    // A fresh client operation id.
    static QString newOperationId();
    // The colour a palette key stands for: #RRGGBB in either case.
    static std::optional<quint32> colourOf(const QString &key);

private:
    std::optional<Json> m_loaded;
    QString m_accent;
    QStringList m_widgets;
    std::optional<Json> m_frozen;
};
