#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "common/collection_service.h"
#include "common/json_value.h"

// The start-up data the application writes to the engine's standard input as one JSON line.
struct EngineHandshake {
    QString stateFolder;
    QByteArray publicKey;  // Base64 of the platform's Ed25519 verification key
    QString business;
    qint64 user = 0;
    QByteArray deviceToken;
    QByteArray localSecret;
    QByteArray journalKey;
    // The cloud's address ("https://host"), where the requests the local copy cannot answer
    // go; empty when the application sent none, and such requests then fail as unreachable.
    QString cloud;
    // The keys in the order they arrived (shown to tests that ask for it).
    QStringList keys;

    // Reads the line; false with an error text when a key is missing or of the wrong type.
    static bool parse(const QByteArray &line, EngineHandshake &handshake, QString &error);
};

// Switches for tests of the application's start-up handling, read from the environment:
// TAVOLY_ENGINE_TEST_HANDSHAKE_DELAY_MS  answer the handshake this much later;
// TAVOLY_ENGINE_TEST_PORT                answer this JSON text as "port" ("absent": no port);
// TAVOLY_ENGINE_TEST_EXIT_WITH_STDERR    write this many lines to standard error and exit 3
//                                        without answering;
// TAVOLY_ENGINE_TEST_STDERR_WIDTH       pad each of those lines to this many characters;
// TAVOLY_ENGINE_TEST_BANNER              print a banner line before the answer and a second
//                                        JSON object after it;
// TAVOLY_ENGINE_TEST_CLOSE_STDOUT       "before": write "engine <pid> closed its output" to
//                                        standard error and close standard output instead of
//                                        answering; "after": close it after the answer; the
//                                        engine keeps running in both cases;
// TAVOLY_ENGINE_TEST_IGNORE_STDIN_CLOSE  keep running when standard input closes;
// TAVOLY_ENGINE_TEST_KEEP_ACKED          take acknowledgements without dropping the row;
// TAVOLY_ENGINE_TEST_CONTROL             enable the /__control/ fault interface, and
//                                        POST /__control/exit, which ends the engine at once
//                                        as a kill would;
// TAVOLY_ENGINE_TEST_ECHO_HANDSHAKE      add "handshake_keys" to the state map;
// TAVOLY_ENGINE_TEST_PAGE_SIZE           records per page of paged lists when the request does
//                                        not say (as the platform's --page-size: 1 to 1000;
//                                        the engine does not start with another value).
struct EngineTestSwitches {
    int handshakeDelayMs = 0;
    QByteArray port;
    int exitWithStderrLines = -1;
    int stderrWidth = 0;
    bool banner = false;
    QByteArray closeStdout;
    bool ignoreStdinClose = false;
    bool keepAcked = false;
    bool control = false;
    bool echoHandshake = false;
    int pageSize = ListSettings().pageSize;

    static EngineTestSwitches fromEnvironment();
};
