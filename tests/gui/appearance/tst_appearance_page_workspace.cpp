/*
 * Checks that the workspace description of a business reaches its two readers: a signed-in
 * session, which takes modules, branch modules and the accent colour from it, and the native
 * engine, which serves its own copy. The first test runs per data row through start, sign-in and
 * opening a business, in that order, and then reads the session. The second compares the engine's
 * reply with the platform's, saves a new accent on the platform and synchronises again to see the
 * copy follow. The accent is read through a global accessor, so it is reset between runs.
 */
#include <QTest>

#include "base/net/api.h"
#include "base/engine/native_bridge.h"
#include "base/session/workspace_appearance.h"
#include "support/session_fixture.h"
#include "support/standin_engine.h"

namespace {

// A QSet iterates in no fixed order, so the names are sorted before comparing; the expected
// "modules" lists in the data rows must therefore stay alphabetical.
QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

// Keeps the order of the array, unlike sorted(), so comparisons made through it also check the
// order in which modules arrive.
QStringList texts(const Json &array)
{
    QStringList list;
    for (const Json &value : array)
        list.append(json::text(value));
    return list;
}

// Saves a presentation change on the cloud as an administrator elsewhere would.
int changeAccent(StandinPlatform &platform, const QString &accent, qint64 revision)
{
    // Signs in separately, so the change reaches the platform without going through the engine
    // whose copy is being tested.
    const QString access = json::textAt(platform.signIn(QStringLiteral("admin"), QStringLiteral("admin123")), "access");
    const QString business = platform.businessId(access, QStringLiteral("Sample Shop"));
    Json body = Json::object();
    body["revision"] = revision;
    body["accent"] = json::toStd(accent);
    body["widgets"] = Json::array({"sales"});
    body["reason"] = "Rebrand";
    return platform.request("PUT", QStringLiteral("/api/presentation/"), body,
                            StandinPlatform::authHeaders(access, business)).status;
}

}  // namespace

// The workspace map that tells the application which desks a business runs and how it looks,
// as the session reads it from the cloud and from the local engine's copy.
class WorkspaceMapTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this after each data row too. Without it the green accent of the "cafe" row
    // could carry over into whatever runs next.
    void cleanup() { workspaceAppearance().usePresentation(Json()); }

    void refreshTakesTheBusinessModulesAndAccent_data()
    {
        // The values streamed into a row must follow the order and the types of these columns.
        QTest::addColumn<QString>("business");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QList<QStringList>>("branchModules");
        QTest::addColumn<QRgb>("accent");
        // This business has two branches. The first runs the 18 modules of the business, the
        // second 16 of them: it lacks "returnables" and "appointments".
        QTest::newRow("shop") << "Sample Shop"
                              << QStringList{"appointments", "batches", "catalogue_fields", "catalogue_photos", "commissions",
                                             "distribution", "job_cards", "loyalty", "memberships", "prepaid", "pricing",
                                             "quotations", "rentals", "returnables", "serials", "services", "units",
                                             "warranties"}
                              << QList<QStringList>{{"serials", "pricing", "loyalty", "returnables", "quotations",
                                                     "rentals", "appointments", "job_cards", "warranties", "distribution",
                                                     "memberships", "prepaid", "commissions", "catalogue_photos", "services",
                                                     "units", "batches", "catalogue_fields"},
                                                    {"serials", "pricing", "loyalty", "quotations", "rentals", "job_cards",
                                                     "warranties", "distribution", "memberships", "prepaid",
                                                     "commissions", "catalogue_photos", "services", "units", "batches",
                                                     "catalogue_fields"}}
                              << QRgb(WorkspaceAppearance::DefaultAccent);
        // One branch and an accent of its own. In 0xFF2E7D32 the leading FF is the alpha part, so
        // the colour is opaque with red 2E, green 7D and blue 32.
        QTest::newRow("cafe") << "Lakeside Cafe"
                              << QStringList{"accommodation", "hospitality", "liquor", "loyalty", "production"}
                              << QList<QStringList>{{"loyalty", "liquor", "hospitality", "accommodation", "production"}}
                              << QRgb(0xFF2E7D32);
    }
    void refreshTakesTheBusinessModulesAndAccent()
    {
        QFETCH(QString, business);
        QFETCH(QStringList, modules);
        QFETCH(QList<QStringList>, branchModules);
        QFETCH(QRgb, accent);
        SessionFixture fixture;
        QVERIFY2(fixture.start(), qPrintable(fixture.errorText()));
        QVERIFY2(fixture.signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(fixture.failure()));
        QVERIFY2(fixture.openBusiness(business), qPrintable(fixture.failure()));
        const Session &session = fixture.session();
        QCOMPARE(sorted(session.modules()), modules);
        QCOMPARE(workspaceAppearance().accent(), accent);
        // One entry per branch, in the order the branches list.
        QCOMPARE(session.branches().size(), size_t(branchModules.size()));
        // The sizes were compared just before, so index i is valid in both lists.
        for (int i = 0; i < branchModules.size(); ++i) {
            // The id is held in a named string because the lookup below takes a C string, which
            // must stay valid during the call.
            const std::string branch = json::toStd(json::textAt(session.branches().at(i), "id"));
            QCOMPARE(texts(json::at(session.branchModules(), branch.c_str())), branchModules.at(i));
        }
    }

    void engineServesTheWorkspaceOfItsSnapshotAndFollowsChanges()
    {
        NativeTestWorld world;
        QVERIFY2(world.start(), qPrintable(world.errorText()));
        std::shared_ptr<NativeBridge> bridge = world.activatedBridge();
        QVERIFY2(bridge, qPrintable(world.errorText()));

        // The platform's own answer, fetched directly as the administrator, is the reference for
        // the engine's answer below.
        const Json cloud = world.platform
                               .request("GET", QStringLiteral("/api/industry/workspace/"), Json(),
                                        StandinPlatform::authHeaders(
                                            json::textAt(world.platform.signIn(QStringLiteral("admin"),
                                                                               QStringLiteral("admin123")),
                                                         "access"),
                                            world.businessId))
                               .json;
        StandinPlatform::Reply local = world.getFromEngine(*bridge, QStringLiteral("/api/industry/workspace/"));
        QCOMPARE(local.status, 200);
        // Comparing as text checks the whole document and lets a failure print both sides.
        QCOMPARE(json::toText(local.json), json::toText(cloud));

        // Nothing changed: the copy is current. A saved presentation moves the cloud's revision,
        // so the next synchronisation brings it into the copy.
        auto unchanged = outcomeOf(bridge->sync([] { return true; }, false, {}, true));
        // Success is checked first because the next line dereferences the value of the outcome.
        QVERIFY(unchanged.succeeded());
        QCOMPARE(json::toText(json::at(*unchanged.value, "workspace_updated")), QStringLiteral("false"));
        // Passes 1 as the revision of the presentation in the newly started world; a status of 200
        // shows that the save was accepted.
        QCOMPARE(changeAccent(world.platform, QStringLiteral("#C77700"), 1), 200);
        auto changed = outcomeOf(bridge->sync([] { return true; }, false, {}, true));
        QVERIFY(changed.succeeded());
        QCOMPARE(json::toText(json::at(*changed.value, "workspace_updated")), QStringLiteral("true"));
        local = world.getFromEngine(*bridge, QStringLiteral("/api/industry/workspace/"));
        QCOMPARE(json::textAt(json::at(local.json, "presentation"), "accent"), QStringLiteral("#C77700"));
        // Closes the bridge while the world, declared before it, still exists.
        NativeTestWorld::close(bridge);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(WorkspaceMapTest)
#include "tst_appearance_page_workspace.moc"
