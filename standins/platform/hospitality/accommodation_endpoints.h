#pragma once

#include <QDate>
#include <QString>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "platform/rentals/desk_context.h"

// The rooms and accommodation desk of the platform, under /api/industry/accommodation/:
// - stays/ (GET ?q= over reference, room and guest, newest first, paged; POST a reservation once
//   per id, availability checked again), stays/<id>/check-in/, /check-out/ and /cancel/ (once
//   per operation_id, with the stay's revision), stays/<id>/statement/ (PDF);
// - rooms/ (GET; POST a new room once per id; PUT on the collection, once per operation_id, with
//   the room's revision), rooms/<id>/housekeeping/;
// - availability/?branch=&arrival=&departure=&guests= (bookable rooms with the capacity and no
//   stay overlapping those nights; the departure day is free for the next guest);
// - report/?branch= (the day's room schedule, PDF).
// A stay is paid at the till: a sale naming "accommodation_stay" is its payment (stay_billing.h).
class AccommodationEndpoints {
public:
    static constexpr const char *Rooms = "accommodation_rooms";
    static constexpr const char *Stays = "accommodation_stays";

    explicit AccommodationEndpoints(DeskContext desk);

    void install();

    // Whether a stay holding the room from arrival to departure (departure excluded) overlaps.
    static bool overlaps(const Json &stay, const QDate &arrival, const QDate &departure);

private:
    HttpReply listStays(const HttpRequest &request);
    HttpReply reserve(const HttpRequest &request);
    HttpReply stayAction(const HttpRequest &request, const QString &action);
    HttpReply statement(const HttpRequest &request);
    HttpReply listRooms(const HttpRequest &request);
    HttpReply saveRoom(const HttpRequest &request, bool existing);
    HttpReply housekeeping(const HttpRequest &request);
    HttpReply availability(const HttpRequest &request);
    HttpReply report(const HttpRequest &request);

    // Rooms of the branch free for the nights and guests.
    QList<Json> freeRooms(const QString &business, const QString &branch, const QDate &arrival,
                          const QDate &departure, qint64 guests, const QString &exceptStay = QString()) const;
    QDate today() const;
    // The room a body describes, checked; stored is the room it changes, if any.
    Json checkedRoom(const QString &business, const Json &body, const std::optional<Json> &stored) const;

    DeskContext m_desk;
};
