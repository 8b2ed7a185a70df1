#pragma once

#include <QByteArray>
#include <QString>

// The shopper's page the loopback server sends: one self-contained UTF-8 document that polls
// stateAddress every 500 ms, draws every text as plain text, and says so when the till has not
// answered for 15 seconds.
QByteArray customerDisplayHtml(const QString &stateAddress);
