#include <QTest>
#include <QUuid>

#include "base/net/http_address.h"
#include "support/standin_platform.h"


// Json values compared as their compact text, so a failure prints both.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(json::toText(actual), json::toText(expected))

// The stand-in platform's catalogue set-up: the sample shop's fields, photographs and consumed
// materials, and the rules each set-up path keeps (selling units over the product's sale units,
// photographs that carry the item's thumbnail, fields whose choices in use stay, checked values).
class PlatformCatalogueTest : public QObject {
    Q_OBJECT
private:
    using Reply = StandinPlatform::Reply;
    // Shared by the tests and never restarted. The writing tests use different items so that they
    // do not disturb each other.
    StandinPlatform m_platform;
    // The access tokens and the shop id are filled in by initTestCase(); call() builds its headers
    // from them and is of no use before that.
    QString m_admin;
    QString m_cashier;
    QString m_shop;
    // A copy taken at the start. Ids and names can be looked up in it, but after a write the
    // thumbnail or sale units must come from readProduct().
    Json m_products;

    // Sends the request for the sample shop with the admin's token; passing true as the last
    // argument changes only whose token is sent.
    Reply call(const QByteArray &method, const QString &path, const Json &body = Json(), bool cashier = false)
    {
        return m_platform.request(method, path, body, StandinPlatform::authHeaders(cashier ? m_cashier : m_admin, m_shop));
    }
    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
    // Gives the first product that is not archived and whose name contains the text, with case
    // respected. A record without an "archived" key counts as in use, and no match gives a null
    // Json. A short name is therefore only good while the intended product is the first to contain
    // it.
    Json product(const QString &name) const
    {
        for (const Json &record : m_products) {
            if (json::textAt(record, "name").contains(name) && record.value("archived", false) != Json(true))
                return record;
        }
        return Json();
    }
    QString productId(const QString &name) const { return json::textAt(product(name), "id"); }
    // Asks the platform again instead of looking in m_products, so it shows what earlier writes
    // did to the product.
    Json readProduct(const QString &id) { return call("GET", http::apiPath({"products", id})).json; }
    // Matches the whole label and reads the list afresh on each call, so fields added by a test
    // are found too. An unknown label gives a null Json.
    Json field(const QString &label)
    {
        // The loop binds to the json member of the temporary reply, which keeps the whole reply
        // alive until the loop ends. Before C++23 that would not hold if the list came through a
        // function returning a reference.
        for (const Json &entry : call("GET", QStringLiteral("/api/industry/catalogue-fields/")).json) {
            if (json::textAt(entry, "label") == label)
                return entry;
        }
        return Json();
    }
    // The filler goes after the image's own bytes, so calls with 0, 5 and 9 give three uploads of
    // different length and content from one image.
    static QString pngBase64(int extraBytes = 0)
    {
        QByteArray bytes = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAAAFklEQVR4nGN41iNHEmIY1TCqYfhqAABu+5AQNmHhsgAAAABJRU5ErkJggg==");
        bytes.append(QByteArray(extraBytes, 'x'));
        return QString::fromLatin1(bytes.toBase64());
    }

private Q_SLOTS:
    // The order matters: the shop id is looked up with the admin's token, and the product list
    // needs both. If a check fails here, Qt Test does not run the tests.
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        m_admin = json::textAt(m_platform.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), "access");
        m_cashier = json::textAt(m_platform.signIn(StandinPlatform::cashierUsername, StandinPlatform::cashierPassword),
                                 "access");
        m_shop = m_platform.businessId(m_admin, StandinPlatform::sampleShopName);
        // Only this one page is read, so the size must stay above the number of products in the
        // shop; one left off the page could not be found by name. A reply without "results" gives
        // an empty list.
        m_products = call("GET", QStringLiteral("/api/products/?page_size=1000")).json.value("results", Json::array());
    }

    // Must stay ahead of fieldsKeepChoicesInUse(), which adds a field: the count of six below
    // would then be seven. Qt Test runs the slots in the order they are declared.
    void sampleShopHasTheCatalogueSetUp()
    {
        const Json modules = call("GET", QStringLiteral("/api/industry/workspace/")).json.at("modules");
        for (const char *module : {"services", "catalogue_photos", "units", "batches", "catalogue_fields"})
            QVERIFY2(std::find(modules.begin(), modules.end(), Json(module)) != modules.end(), module);
        // Counts archived products as well and ignores case, unlike product().
        int lamps = 0;
        for (const Json &record : m_products)
            lamps += json::textAt(record, "name").contains(QStringLiteral("Lamp"), Qt::CaseInsensitive) ? 1 : 0;
        QCOMPARE(lamps, 6);
        const Json fields = call("GET", QStringLiteral("/api/industry/catalogue-fields/")).json;
        QCOMPARE(fields.size(), std::size_t(6));
        // The archived field is still listed, with "active" false, and is one of the six.
        QCOMPARE_JSON(field(QStringLiteral("Old shelf code")).at("active"), Json(false));
        // Arrays are compared as text, so the order of the choices counts too.
        QCOMPARE_JSON(field(QStringLiteral("Colour")).at("choices"), Json::array({"Black", "Blue", "Red"}));
        for (const char *name : {"Solar Lamp", "Smartphone", "Cola Soda", "Maize Flour", "Phone Repair"}) {
            const QString item = productId(QString::fromLatin1(name));
            const Json photos = call("GET", http::apiPath({"industry", "items", item, "photos"})).json;
            QVERIFY2(!photos.empty(), name);
            // The product list must carry the thumbnail of the photograph in first place, not
            // merely one of the item's photographs.
            QCOMPARE_JSON(product(QString::fromLatin1(name)).at("thumbnail_base64"), photos.at(0).at("thumbnail_base64"));
        }
        const Json consumed = call("GET", http::apiPath({"industry", "services", productId("Binding"), "consumables"})).json;
        QCOMPARE(consumed.size(), std::size_t(2));
    }

    // A PUT sends the whole list of units. The test saves Crate at 24, sends it again beside a new
    // unit, then tries to change its factor, so the steps build on each other.
    void sellingUnitsKeepTheirFactors()
    {
        const QString juice = productId(QStringLiteral("Mango Juice"));
        const QString path = http::apiPath({"industry", "items", juice, "units"});
        QCOMPARE_JSON(call("GET", path).json, Json::array());
        Reply saved = call("PUT", path, Json::array({Json{{"label", " Crate "}, {"factor", "24"}}}));
        QCOMPARE(saved.status, 200);
        // The label was sent with a space on both sides and must be stored without them.
        QCOMPARE_JSON(readProduct(juice).at("sale_units").at(0).at("label"), Json("Crate"));
        // The same factor written another way is the same factor; a new label may be added.
        saved = call("PUT", path, Json::array({Json{{"label", "Crate"}, {"factor", "24.0"}}, Json{{"label", "Half"}, {"factor", "12"}}}));
        QCOMPARE(saved.status, 200);
        QCOMPARE(readProduct(juice).at("sale_units").size(), std::size_t(2));
        // Crate was saved with 24, so sending it with 12 must be refused, with the error filed
        // under "factor".
        const Reply changed = call("PUT", path, Json::array({Json{{"label", "Crate"}, {"factor", "12"}}}));
        QCOMPARE(changed.status, 400);
        QVERIFY(changed.json.contains("factor"));
        QCOMPARE(call("PUT", path, Json::array({Json{{"label", "Tray"}, {"factor", ""}}})).status, 400);
        // The cashier may not write units: the answer is 403, not the 400 given for bad values.
        QCOMPARE(call("PUT", path, Json::array(), true).status, 403);
    }

    // A row with an empty refusedField is expected to be saved; otherwise the column names the key
    // that must appear in the error reply.
    void consumablesNameStockProductsInUse_data()
    {
        QTest::addColumn<QString>("material");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("refusedField");
        QTest::newRow("stock product") << "Envelopes" << "2" << "";
        // Typing is itself a service, so the fault lies in the material although the quantity is
        // good.
        QTest::newRow("a service") << "Typing" << "1" << "material";
        QTest::newRow("zero") << "Envelopes" << "0" << "quantity";
        QTest::newRow("letters") << "Envelopes" << "two" << "quantity";
    }
    void consumablesNameStockProductsInUse()
    {
        QFETCH(QString, material);
        QFETCH(QString, quantity);
        QFETCH(QString, refusedField);
        const QString path = http::apiPath({"industry", "services", productId("Lamination"), "consumables"});
        // The quantity travels as text, which is what lets the "two" row reach the platform's own
        // check.
        const Reply reply = call("PUT", path, Json::array({Json{{"material", json::toStd(productId(material))},
                                                                {"quantity", json::toStd(quantity)}}}));
        if (refusedField.isEmpty()) {
            QCOMPARE(reply.status, 200);
            // Read back with a second request, so the value is known to be stored and not just
            // echoed.
            QCOMPARE_JSON(call("GET", path).json.at(0).at("quantity"), Json(json::toStd(quantity)));
        } else {
            QCOMPARE(reply.status, 400);
            QVERIFY2(reply.json.contains(json::toStd(refusedField)), reply.body.constData());
        }
    }

    // The thumbnail must follow whichever photograph is in first place through upload, reorder,
    // replacement and deletion. Each step starts from the state the one before it left.
    void photographsCarryTheThumbnail()
    {
        const QString item = productId(QStringLiteral("Shampoo"));
        const QString path = http::apiPath({"industry", "items", item, "photos"});
        QCOMPARE(call("POST", path, Json{{"image_base64", "bm90IGFuIGltYWdl"}}).status, 400);
        // The filler alone is 2 * 1024 * 1024 = 2097152 bytes, so with the image's own bytes the
        // decoded file is just over 2 MiB and must be refused.
        QCOMPARE(call("POST", path, Json{{"image_base64", json::toStd(pngBase64(2 * 1024 * 1024))}}).status, 400);
        const Json first = call("POST", path, Json{{"image_base64", json::toStd(pngBase64())}}).json;
        const Json second = call("POST", path, Json{{"image_base64", json::toStd(pngBase64(5))}}).json;
        // The later upload goes behind the first and leaves the item's thumbnail alone.
        QCOMPARE_JSON(readProduct(item).at("thumbnail_base64"), first.at("thumbnail_base64"));
        // An order must name the item's photographs in full; this one leaves out the first.
        QCOMPARE(call("PUT", path, Json{{"order", Json::array({second.at("id")})}}).status, 400);
        QCOMPARE(call("PUT", path, Json{{"order", Json::array({second.at("id"), first.at("id")})}}).status, 200);
        QCOMPARE_JSON(readProduct(item).at("thumbnail_base64"), second.at("thumbnail_base64"));

        // A replacement is done once per operation id and checks the revision it was built on.
        const QString photoPath = http::apiPath({"industry", "photos", json::textAt(second, "id")});
        // Read after the reorder, so place 0 is now the second photograph, with its current
        // revision.
        const Json listed = call("GET", path).json.at(0);
        const Json replace{{"operation_id", json::toStd(newId())}, {"revision", listed.at("revision")},
                           {"image_base64", json::toStd(pngBase64(9))}};
        const Reply replaced = call("PUT", photoPath, replace);
        QCOMPARE(replaced.status, 200);
        // The very same body, operation id included, must be answered as a repeat and not be
        // refused for its old revision.
        QCOMPARE(call("PUT", photoPath, replace).header("X-Idempotent-Replay"), QByteArray("true"));
        Json stale = replace;
        // With a new operation id this is a new edit, but it still carries the revision from
        // before the replacement, hence 409.
        stale["operation_id"] = json::toStd(newId());
        QCOMPARE(call("PUT", photoPath, stale).status, 409);
        QCOMPARE_JSON(readProduct(item).at("thumbnail_base64"), replaced.json.at("thumbnail_base64"));
        // Removing the photograph in first place moves the other one up, and the item's thumbnail
        // goes with it.
        QCOMPARE(call("DELETE", photoPath).status, 204);
        QCOMPARE_JSON(readProduct(item).at("thumbnail_base64"), first.at("thumbnail_base64"));
        QCOMPARE(call("GET", path).json.size(), std::size_t(1));
    }

    // Adds a choice field, puts one of its choices to use on a product, then edits the field. A
    // choice that a product holds may not be dropped, while new ones may be added.
    void fieldsKeepChoicesInUse()
    {
        // The id is made here and not by the platform, so a repeated POST can be recognised as the
        // same field.
        const QString id = newId();
        const Json added{{"id", json::toStd(id)}, {"label", "Finish"}, {"kind", "choice"}, {"active", true},
                         {"choices", Json::array({"Matt", "Gloss"})}};
        QCOMPARE(call("POST", QStringLiteral("/api/industry/catalogue-fields/"), added).status, 201);
        QCOMPARE(call("POST", QStringLiteral("/api/industry/catalogue-fields/"), added).header("X-Idempotent-Replay"),
                 QByteArray("true"));
        const QString item = productId(QStringLiteral("Candles"));
        const QString details = http::apiPath({"industry", "items", item, "details"});
        const Json read = call("GET", details).json;
        // Gives the candles the value "Gloss", which is what makes that choice one in use.
        QCOMPARE(call("PUT", details, Json{{"operation_id", json::toStd(newId())}, {"revision", read.at("revision")},
                                           {"values", Json{{json::toStd(id), "Gloss"}}}})
                     .status,
                 200);
        Json edit = added;
        edit["choices"] = Json::array({"Matt"});
        // The field was just created and not yet changed; the accepted edit further down confirms
        // that 1 is its revision.
        edit["revision"] = 1;
        edit["operation_id"] = json::toStd(newId());
        // The edit goes to the list's own path; the field is picked by the "id" in the body.
        const Reply refused = call("PUT", QStringLiteral("/api/industry/catalogue-fields/"), edit);
        QCOMPARE(refused.status, 400);
        QVERIFY(refused.json.contains("choices"));
        // Keeps Gloss and adds Satin. Revision 1 is still accepted, so the refused edit did not
        // count as a change.
        edit["choices"] = Json::array({"Matt", "Gloss", "Satin"});
        edit["operation_id"] = json::toStd(newId());
        QCOMPARE(call("PUT", QStringLiteral("/api/industry/catalogue-fields/"), edit).status, 200);
        // The saved edit moved the field past revision 1, so the same body under a new operation
        // id is out of date.
        edit["operation_id"] = json::toStd(newId());
        QCOMPARE(call("PUT", QStringLiteral("/api/industry/catalogue-fields/"), edit).status, 409);
    }

    // The rows write to the same product one after another, and the status column says whether the
    // value is taken.
    void detailValuesAreChecked_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::newRow("number") << "Voltage" << "12.5" << 200;
        QTest::newRow("not a number") << "Voltage" << "twelve" << 400;
        // 2028 divides by four and is a leap year, so 29 February exists; the next row has the
        // right shape but names a day no year has.
        QTest::newRow("date") << "Warranty ends" << "2028-02-29" << 200;
        QTest::newRow("no such date") << "Warranty ends" << "2027-02-30" << 400;
        QTest::newRow("choice") << "Colour" << "Red" << 200;
        QTest::newRow("not a choice") << "Colour" << "Green" << 400;
        QTest::newRow("archived") << "Old shelf code" << "B-2" << 400;
        QTest::newRow("cleared") << "Fabric" << "" << 200;
    }
    void detailValuesAreChecked()
    {
        QFETCH(QString, label);
        QFETCH(QString, value);
        QFETCH(int, status);
        const QString path = http::apiPath({"industry", "items", productId(QStringLiteral("Power Bank")), "details"});
        // Read anew for each row, because an accepted row raises the revision and the next write
        // must carry the new one.
        const Json read = call("GET", path).json;
        Json values = Json::object();
        // Values are keyed by the field's id, not its label.
        values[json::toStd(json::textAt(field(label), "id"))] = json::toStd(value);
        const Reply reply = call("PUT", path, Json{{"operation_id", json::toStd(newId())}, {"revision", read.at("revision")},
                                                   {"values", values}});
        QCOMPARE(reply.status, status);
        // A saved write raises the revision by exactly one: read at 3, it must answer 4.
        if (status == 200)
            QCOMPARE_JSON(reply.json.at("revision"), Json(read.at("revision").get<qint64>() + 1));
    }
};

// No window is needed, so a QCoreApplication is enough. The .moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PlatformCatalogueTest)
#include "tst_platform_catalogue.moc"
