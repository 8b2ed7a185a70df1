/*
 * Feeds JSON texts to BranchAccess and compares its two answers: allows() for one branch and any()
 * across the branches. Both rest on the branch_modules map alone, and input of the wrong shape
 * must give false rather than an exception. The map is read either from a whole workspace reply or
 * on its own.
 */
#include <QTest>

#include "base/session/branch_access.h"

// Which module runs in which branch, read from workspace replies of every shape the platform
// (or a broken proxy) may send.
class BranchAccessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersPerBranchAndAcrossBranches_data()
    {
        // The allowed column is the answer of allows() for the row's branch, anywhere that of
        // any(). They differ when the module runs only in some other branch.
        QTest::addColumn<QByteArray>("workspace");
        QTest::addColumn<QByteArray>("branch");  // JSON: a text, a number or null
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("anywhere");

        const QByteArray rentalsInB1 = R"({"modules":["rentals","pricing"],
            "branch_modules":{"b1":["rentals"],"b2":[]}})";
        QTest::newRow("on in its branch") << rentalsInB1 << QByteArray(R"("b1")") << "rentals" << true << true;
        QTest::newRow("off in another branch") << rentalsInB1 << QByteArray(R"("b2")") << "rentals" << false << true;
        QTest::newRow("branch not in the map") << rentalsInB1 << QByteArray(R"("b9")") << "rentals" << false << true;
        // pricing is in the business's modules list but in no branch, so even any() is false.
        QTest::newRow("on nowhere though the business has it")
            << rentalsInB1 << QByteArray(R"("b1")") << "pricing" << false << false;
        // A null branch matches nothing; it does not mean "some branch", so only any() finds
        // rentals in b1.
        QTest::newRow("no branch") << rentalsInB1 << QByteArray("null") << "rentals" << false << true;
        QTest::newRow("a branch of another type") << rentalsInB1 << QByteArray("true") << "rentals" << false << true;

        // JSON object keys are texts, so a branch id sent as the number 7 has to be turned into
        // "7" before the lookup.
        const QByteArray numbered = R"({"branch_modules":{"7":["memberships"],"8":["memberships","loyalty"]}})";
        QTest::newRow("numeric branch id matches its text") << numbered << QByteArray("7") << "memberships" << true << true;
        QTest::newRow("textual branch id") << numbered << QByteArray(R"("8")") << "loyalty" << true << true;
        QTest::newRow("numeric branch without the module") << numbered << QByteArray("7") << "loyalty" << false << true;

        const QByteArray mixed = R"({"branch_modules":{"b1":["prepaid",3,null,"prepaid"],"b2":"prepaid","b3":{"k":"prepaid"}}})";
        QTest::newRow("texts kept from a mixed array") << mixed << QByteArray(R"("b1")") << "prepaid" << true << true;
        // b2 holds "prepaid" as a plain text and not in an array, so it counts as no modules.
        // any() is still true, thanks to b1.
        QTest::newRow("a single text is not an array") << mixed << QByteArray(R"("b2")") << "prepaid" << false << true;
        QTest::newRow("an object is not an array") << mixed << QByteArray(R"("b3")") << "prepaid" << false << true;
        // The 3 in the array of b1 is skipped, not turned into "3"; only branch ids are converted.
        QTest::newRow("a number in the array is no key") << mixed << QByteArray(R"("b1")") << "3" << false << false;

        QTest::newRow("empty map") << QByteArray(R"({"branch_modules":{}})") << QByteArray(R"("b1")")
                                   << "rentals" << false << false;
        QTest::newRow("no branch_modules, module on the business")
            << QByteArray(R"({"modules":["rentals"]})") << QByteArray(R"("b1")") << "rentals" << false << false;
        // Pairs in an array look much like a map but are not read as one.
        QTest::newRow("branch_modules not an object")
            << QByteArray(R"({"branch_modules":[["b1",["rentals"]]]})") << QByteArray(R"("b1")") << "rentals"
            << false << false;
        QTest::newRow("reply is an array") << QByteArray(R"([{"branch_modules":{"b1":["rentals"]}}])")
                                           << QByteArray(R"("b1")") << "rentals" << false << false;
        QTest::newRow("reply is a text") << QByteArray(R"("branch_modules")") << QByteArray(R"("b1")")
                                         << "rentals" << false << false;
    }
    void answersPerBranchAndAcrossBranches()
    {
        QFETCH(QByteArray, workspace);
        QFETCH(QByteArray, branch);
        QFETCH(QString, module);
        QFETCH(bool, allowed);
        QFETCH(bool, anywhere);

        const BranchAccess access = BranchAccess::fromWorkspace(json::parse(workspace));
        QCOMPARE(access.allows(json::parse(branch), module), allowed);
        QCOMPARE(access.any(module), anywhere);
    }

    // Desks hold the branch as text and the Session keeps "branch_modules" on its own.
    void sessionValueAndTextBranchGiveTheSameAnswers()
    {
        // The key "12" must be found both by the text "12" and by the number 12.
        const Json branchModules = json::parse(R"({"12":["rentals"],"b2":[]})");
        const BranchAccess access = BranchAccess::fromBranchModules(branchModules);
        QVERIFY(access.allows(QStringLiteral("12"), QStringLiteral("rentals")));
        QVERIFY(access.allows(Json(12), QStringLiteral("rentals")));
        QVERIFY(!access.allows(QStringLiteral("b2"), QStringLiteral("rentals")));
        QVERIFY(!access.allows(QString(), QStringLiteral("rentals")));
        // An object built from nothing and one read from a null value both answer false, so
        // callers can ask before a workspace has arrived.
        QVERIFY(!BranchAccess().any(QStringLiteral("rentals")));
        QVERIFY(!BranchAccess::fromBranchModules(Json()).any(QStringLiteral("rentals")));
    }
};

// Runs without an application object, as the class is tested without events or network.
QTEST_APPLESS_MAIN(BranchAccessTest)
#include "tst_branch_access.moc"
