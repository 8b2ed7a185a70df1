#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "base/util/decimal.h"
#include "support/standin_platform.h"

// The data the stand-in platform starts with: the sample businesses the till is tried on, the
// large business for benchmarks, and the command line that asks for them.
class PlatformSeedTest : public QObject {
    Q_OBJECT
private:
    StandinPlatform m_platform;
    QString m_access;
    QString m_shop;

    static QString text(const Json &value, const char *key) { return json::textAt(value, key); }
    // Reads a list as one page of up to 1000 rows and takes either a bare array or the "results"
    // of a paged answer. A longer list would come back cut off, so the large business is counted
    // with countOf instead.
    Json all(StandinPlatform &platform, const QString &access, const QString &business, const QString &kind)
    {
        const auto reply = platform.request("GET", QStringLiteral("/api/%1/?page_size=1000").arg(kind), Json(),
                                            StandinPlatform::authHeaders(access, business));
        return reply.json.is_array() ? reply.json : json::at(reply.json, "results");
    }
    // Asks for a single row and reads the total from "count", so the cost does not grow with the
    // list. A missing "count" gives -1, which no expected size can equal.
    qint64 countOf(StandinPlatform &platform, const QString &access, const QString &business, const QString &kind)
    {
        const auto reply = platform.request("GET", QStringLiteral("/api/%1/?page_size=1").arg(kind), Json(),
                                            StandinPlatform::authHeaders(access, business));
        return reply.json.value("count", -1LL);
    }
    // Money has to be a JSON string with exactly two decimals and no sign: "16.00" passes, while
    // "16", "16.0", "-5.00" and the bare number 16.00 fail. Decimal must accept the text as well.
    static bool isMoney(const Json &value)
    {
        static const QRegularExpression twoPlaces(QStringLiteral("^[0-9]+\\.[0-9]{2}$"));
        return value.is_string() && twoPlaces.match(json::text(value)).hasMatch()
               && Decimal::tryParse(json::text(value)).has_value();
    }

private Q_SLOTS:
    // Qt Test runs this before the test functions and skips them all if it fails, so they can rely
    // on a started platform and a shop id that is not empty.
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        m_access = text(m_platform.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), "access");
        m_shop = m_platform.businessId(m_access, StandinPlatform::sampleShopName);
        QVERIFY(!m_shop.isEmpty());
    }

    void sampleProductsAreGoodsAndServicesWithPricesAndTaxes()
    {
        // 300 catalogue items and the charge services through which hires and memberships are billed.
        const Json products = all(m_platform, m_access, m_shop, QStringLiteral("products"));
        // size() gives a std::size_t, so the expected number is given the same type for QCOMPARE.
        QCOMPARE(products.size(), std::size_t(302));
        QHash<QString, int> kinds;
        QSet<QString> taxRates;
        QSet<QString> skus;
        int withSaleUnits = 0;
        int serialTracked = 0;
        int archived = 0;
        for (const Json &product : products) {
            const QString id = text(product, "id");
            for (const char *key : {"id", "name", "display_name", "sku", "category", "item_kind", "unit"})
                QVERIFY2(!text(product, key).isEmpty(), qPrintable(id + QLatin1Char(' ') + QLatin1String(key)));
            QVERIFY2(isMoney(product.at("selling_price")), qPrintable(id));
            QVERIFY2(isMoney(product.at("tax_rate")), qPrintable(id));
            QVERIFY(product.at("tax_inclusive").is_boolean());
            QVERIFY(product.at("bargainable").is_boolean());
            kinds[text(product, "item_kind")] += 1;
            taxRates.insert(text(product, "tax_rate"));
            skus.insert(text(product, "sku"));
            // A barcode is demanded of goods only. The minimum price is optional and may equal the
            // selling price; both are compared as Decimal, because as text "90.00" would sort
            // after "100.00".
            if (text(product, "item_kind") == QLatin1String("goods")) {
                QCOMPARE(text(product, "barcode").size(), 13);
                if (product.contains("minimum_price"))
                    QVERIFY(Decimal::parse(text(product, "minimum_price")) <= Decimal::parse(text(product, "selling_price")));
            } else if (text(product, "category") != QLatin1String("Rentals")
                       && text(product, "category") != QLatin1String("Memberships")) {
                // Services outside the two charge categories must let staff earn commission; for
                // Rentals and Memberships the flag is not looked at.
                QVERIFY(product.at("commission_staff_enabled").get<bool>());
            }
            // An empty list of sale units is fine and skips the loop. A factor of exactly 1 is
            // refused. The counter adds up units, not products, so a product with two units adds
            // 2.
            for (const Json &unit : product.at("sale_units")) {
                QVERIFY(!text(unit, "id").isEmpty() && !text(unit, "label").isEmpty());
                QVERIFY(Decimal::parse(text(unit, "factor")) > Decimal(1));
                ++withSaleUnits;
            }
            serialTracked += product.at("serial_tracking").get<bool>() ? 1 : 0;
            archived += product.at("archived").get<bool>() ? 1 : 0;
        }
        // 260 goods and 42 services make up the 302 products, which leaves no room for a third
        // kind.
        QCOMPARE(kinds.value(QStringLiteral("goods")), 260);
        QCOMPARE(kinds.value(QStringLiteral("service")), 42);
        // Comparing whole sets means that both rates must occur and that no other rate may.
        QCOMPARE(taxRates, (QSet<QString>{QStringLiteral("16.00"), QStringLiteral("0.00")}));
        // A sku used twice would be stored once and leave the set smaller than 302.
        QCOMPARE(skus.size(), 302);
        QVERIFY(withSaleUnits > 0);
        QVERIFY(serialTracked > 0);
        QVERIFY(archived > 0);
    }

    // Maps goods and branches by id first, then reads the stock of one branch at a time and
    // collects the product and branch pairs it meets.
    void everyGoodsItemHasStockInEveryBranch()
    {
        const Json branches = all(m_platform, m_access, m_shop, QStringLiteral("branches"));
        const Json products = all(m_platform, m_access, m_shop, QStringLiteral("products"));
        QCOMPARE(branches.size(), std::size_t(2));
        QHash<QString, QString> branchNames;
        for (const Json &branch : branches)
            branchNames.insert(text(branch, "id"), text(branch, "name"));
        QHash<QString, QString> goods;
        for (const Json &product : products) {
            // Services are left out of the map, so a stock row that points to a service fails the
            // contains check below.
            if (text(product, "item_kind") == QLatin1String("goods"))
                goods.insert(text(product, "id"), text(product, "display_name"));
        }

        QSet<QString> pairs;
        for (const QString &branch : branchNames.keys()) {
            const auto reply = m_platform.request(
                "GET", QStringLiteral("/api/stock/?page_size=1000&branch=%1").arg(branch), Json(),
                StandinPlatform::authHeaders(m_access, m_shop));
            for (const Json &row : reply.json.at("results")) {
                QVERIFY2(goods.contains(text(row, "product")), qPrintable(text(row, "product")));
                QCOMPARE(text(row, "product_name"), goods.value(text(row, "product")));
                // The name must belong to the branch that was asked for, so a row from another
                // branch slipping through the filter is noticed.
                QCOMPARE(text(row, "branch_name"), branchNames.value(branch));
                QVERIFY(Decimal::tryParse(text(row, "quantity")).has_value());
                pairs.insert(text(row, "product") + QLatin1Char('@') + branch);
            }
        }
        // Repeated rows do not raise the number of pairs, and every product seen is known to be
        // goods. With 260 goods, 520 pairs are reached only if each item turns up in both
        // branches.
        QCOMPARE(pairs.size(), goods.size() * 2);
    }

    void tillsAndCustomersAreReady()
    {
        const Json branches = all(m_platform, m_access, m_shop, QStringLiteral("branches"));
        QSet<QString> branchIds;
        for (const Json &branch : branches)
            branchIds.insert(text(branch, "id"));
        const Json devices = all(m_platform, m_access, m_shop, QStringLiteral("devices"));
        QCOMPARE(devices.size(), std::size_t(4));
        QHash<QString, int> tillsPerBranch;
        for (const Json &device : devices) {
            QVERIFY(branchIds.contains(text(device, "branch")));
            QVERIFY(!text(device, "name").isEmpty());
            tillsPerBranch[text(device, "branch")] += 1;
        }
        // Two keys mean that two different branches have tills; how the four tills are divided
        // between them is left open.
        QCOMPARE(tillsPerBranch.size(), 2);

        const Json customers = all(m_platform, m_access, m_shop, QStringLiteral("customers"));
        QCOMPARE(customers.size(), std::size_t(40));
        int owing = 0;
        for (const Json &customer : customers) {
            QVERIFY(!text(customer, "name").isEmpty());
            QVERIFY(text(customer, "phone").startsWith(QLatin1String("+2547")));
            QVERIFY(isMoney(customer.at("balance")));
            QVERIFY(isMoney(customer.at("credit_limit")));
            // Counts customers whose balance is not zero. The balance is judged as a number, so
            // "0.00" adds nothing.
            owing += Decimal::parse(text(customer, "balance")).isZero() ? 0 : 1;
        }
        QVERIFY(owing > 0);
    }

    // Starts a second platform next to the shared one and compares the two. The shop id is
    // compared first, because m_shop is then used to ask the other platform for its branches.
    void sampleIdsAreTheSameOnEveryRun()
    {
        StandinPlatform other;
        QVERIFY2(other.start(), qPrintable(other.errorText()));
        const QString access = text(other.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), "access");
        QCOMPARE(other.businessId(access, StandinPlatform::sampleShopName), m_shop);
        QCOMPARE(json::toText(all(other, access, m_shop, QStringLiteral("branches"))),
                 json::toText(all(m_platform, m_access, m_shop, QStringLiteral("branches"))));
    }

    void largeBusinessIsMadeToTheGivenSize()
    {
        // The sizes are given as kind=count pairs separated by commas.
        StandinPlatform large({QStringLiteral("--seed-size"), QStringLiteral("products=2000,stock=3000,customers=150")});
        QVERIFY2(large.start(), qPrintable(large.errorText()));
        // Both accounts must see the same sizes. The password is picked by comparing pointers,
        // which works because user holds the very pointer taken from this list.
        for (const char *user : {StandinPlatform::adminUsername, StandinPlatform::cashierUsername}) {
            const QString access = text(large.signIn(QString::fromLatin1(user),
                                                     QString::fromLatin1(user == StandinPlatform::adminUsername
                                                                             ? StandinPlatform::adminPassword
                                                                             : StandinPlatform::cashierPassword)),
                                        "access");
            const QString business = large.businessId(access, QStringLiteral("Bulk Traders"));
            QVERIFY2(!business.isEmpty(), user);
            QCOMPARE(countOf(large, access, business, QStringLiteral("products")), 2000);
            // The figure is the total for the business, not per branch: 2000 products in each of
            // four branches would give 8000 rows.
            QCOMPARE(countOf(large, access, business, QStringLiteral("stock")), 3000);
            QCOMPARE(countOf(large, access, business, QStringLiteral("customers")), 150);
            // The number of branches is not part of the given sizes.
            QCOMPARE(all(large, access, business, QStringLiteral("branches")).size(), std::size_t(4));
        }
        // The sample businesses are there as well, and a restart makes nothing twice.
        QVERIFY2(large.restart(), qPrintable(large.errorText()));
        const QString access = text(large.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), "access");
        const auto me = large.request("GET", QStringLiteral("/api/me/"), Json(), StandinPlatform::authHeaders(access));
        // The large business and two sample ones make three. Seeding again at the restart would
        // show up as further businesses here or as more than 2000 products below.
        QCOMPARE(me.json.at("businesses").size(), std::size_t(3));
        QCOMPARE(countOf(large, access, large.businessId(access, QStringLiteral("Bulk Traders")), QStringLiteral("products")), 2000);
    }

    // DIR is a placeholder for a temporary folder. Every row but the first names a data folder, so
    // that the refusal concerns the option being tried. The message is a part of the expected
    // error text.
    void badCommandLineIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no data folder") << QStringList{} << "--data DIR is required.";
        QTest::newRow("unknown seed") << QStringList{"--data", "DIR", "--seed", "demo"} << "--seed: the only seed is";
        QTest::newRow("bad seed size") << QStringList{"--data", "DIR", "--seed-size", "products=many"} << "--seed-size:";
        QTest::newRow("unknown seed kind") << QStringList{"--data", "DIR", "--seed-size", "ships=3"} << "unknown kind";
        QTest::newRow("bad listen address") << QStringList{"--data", "DIR", "--listen", "localhost"} << "--listen:";
        QTest::newRow("zero access lifetime") << QStringList{"--data", "DIR", "--access-ttl", "0"} << "--access-ttl";
        QTest::newRow("unknown sample account") << QStringList{"--data", "DIR", "--sample-password", "root=x"}
                                                << "--sample-password";
    }
    void badCommandLineIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // This replaces DIR wherever it occurs inside an argument, so a new row must not use those
        // capitals for anything else.
        arguments.replaceInStrings(QStringLiteral("DIR"), dir.path());
        QProcess program;
        // The macro has to expand to a string literal, as it is joined to the file name at compile
        // time.
        program.start(QStringLiteral(TAVOLY_STANDIN_DIR "/tavoly_platform"), arguments);
        // A program that accepted the arguments and went on serving would fail here after ten
        // seconds.
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 2);
        const QString error = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(program.readAllStandardOutput().isEmpty());
    }

    void quitsWhenItsInputCloses()
    {
        QTemporaryDir dir;
        QProcess program;
        program.start(QStringLiteral(TAVOLY_STANDIN_DIR "/tavoly_platform"),
                      {QStringLiteral("--data"), dir.path(), QStringLiteral("--exit-with-stdin")});
        QVERIFY(program.waitForReadyRead(10000));
        QVERIFY(program.readLine().startsWith("listening http://127.0.0.2:"));
        // The line read above proves that the program was up. Closing the channel gives it end of
        // file on standard input, which is the only request to quit it gets.
        program.closeWriteChannel();
        QVERIFY(program.waitForFinished(5000));
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // The option replaces the password of the named account alone: the standard administrator
    // password stops working, while the cashier keeps the usual one.
    void samplePasswordCanBeChosen()
    {
        StandinPlatform demo({QStringLiteral("--sample-password"), QStringLiteral("admin=Longer-Secret-42")});
        QVERIFY2(demo.start(), qPrintable(demo.errorText()));
        QVERIFY(demo.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword).is_null());
        QVERIFY(demo.signIn(StandinPlatform::adminUsername, QStringLiteral("Longer-Secret-42")).is_object());
        QVERIFY(demo.signIn(StandinPlatform::cashierUsername, StandinPlatform::cashierPassword).is_object());
    }
};

// A main without a GUI application is enough here and needs no display. The moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PlatformSeedTest)
#include "tst_platform_seed.moc"
