#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/desk_kit/desk_model.h"
#include "base/util/json.h"

// The "Membership classes" page without widgets: the class schedule and the bookings, loaded
// page by page, and what each action reads before its form opens.
class MemberClassDesk : public DeskModel {
    Q_OBJECT
public:
    enum class View { Schedule = 0, Bookings = 1 };

    // The choices of "Schedule membership class" in one branch.
    struct ClassChoices {
        QString id;         // the class's client id
        QString branch;
        Json instructors;   // [{"id", "name"}]
        Json offers;        // [{"id", "name"}], the empty choice first
    };
    // The choices of "Reserve class place".
    struct PlaceChoices {
        QString id;         // the booking's client id
        Json options;       // [{"id", "name"}]
    };

    explicit MemberClassDesk(Inputs inputs, QObject *parent = nullptr);

    View view() const { return m_view; }
    void chooseView(View view);
    QCoro::Task<> load(bool more = false);

    // The branches running memberships by the last workspace map, [{"id", "name"}].
    QCoro::Task<std::optional<Json>> classBranches();
    QCoro::Task<std::optional<ClassChoices>> prepareClass(QString branchId);
    QCoro::Task<std::optional<PlaceChoices>> preparePlace(Json session);
    QCoro::Task<std::optional<QByteArray>> roster(Json session);

private:
    View m_view = View::Schedule;
};
