/*
 * Feeds fixed inputs to the catalogue's request builders and compares the JSON they return, mostly
 * as text so that key order and the spelling of numbers count too. The builders are called
 * directly, while CatalogueStudio is first given its items and modules through setItemsForTest and
 * then asked which actions, hints and counts it would show. Table-driven tests take their rows
 * from the slot of the same name ending in _data, which QTest runs first. No state is shared
 * between the tests, so their order does not matter.
 */
#include <QTest>
#include <QUuid>

#include "base/catalogue/catalogue_fields.h"
#include "base/catalogue/catalogue_photos.h"
#include "base/catalogue/catalogue_set_up.h"
#include "base/catalogue/catalogue_studio.h"
#include "base/util/app_error.h"

// QTest stores column values by meta type, and the action lists below are columns of this enum.
Q_DECLARE_METATYPE(CatalogueStudio::ItemAction)


// Json values compared as their compact text, so a failure prints both.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(json::toText(actual), json::toText(expected))

// What the catalogue studio sends and shows, worked out without a server: the bodies of its
// set-up requests, the photograph size rule and the module gating of the cards.
class CatalogueBodiesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newServiceNeedsEveryInput_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("built");
        // The blanks around each input are deliberate: the expected body holds the trimmed values.
        QTest::newRow("all given") << " Ironing " << "SRV-1 " << " 150.50 " << true;
        QTest::newRow("blank name") << "   " << "SRV-1" << "150" << false;
        QTest::newRow("no code") << "Ironing" << "" << "150" << false;
        // A single blank counts as missing, because the inputs are judged after trimming.
        QTest::newRow("blank price") << "Ironing" << "SRV-1" << " " << false;
    }
    void newServiceNeedsEveryInput()
    {
        QFETCH(QString, name);
        QFETCH(QString, sku);
        QFETCH(QString, price);
        QFETCH(bool, built);
        // An empty optional means that there is nothing to send, so the body may only be read when
        // built is true.
        const std::optional<Json> body = catalogue_set_up::newServiceBody(name, sku, price);
        QCOMPARE(body.has_value(), built);
        if (built) {
            // One price fills two fields: " 150.50 " is trimmed and sent as both selling_price and
            // minimum_price. It stays a string, so the last zero survives.
            QCOMPARE(json::toText(*body),
                     QStringLiteral(R"({"name":"Ironing","sku":"SRV-1","selling_price":"150.50","minimum_price":"150.50",)"
                                    R"("buying_price":"0","item_kind":"service","unit":"service","tax_rate":"0",)"
                                    R"("tax_inclusive":true,"bargainable":false})"));
        }
    }

    void consumablesSendOnlyFilledMaterialsInUse()
    {
        const Json items = Json::parse(R"([
            {"id": "m1", "name": "Paper", "unit": "ream", "item_kind": "goods"},
            {"id": "s1", "name": "Typing", "item_kind": "service"},
            {"id": "m2", "name": "Toner", "unit": "pcs", "item_kind": "goods", "archived": true},
            {"id": "m3", "name": "Glue", "unit": "tube"},
            {"id": "m4", "name": "Tape", "unit": "roll", "item_kind": "goods"}])");
        // Five items become three materials: typing is a service and toner is archived. Glue has
        // no item_kind and still counts as a material.
        const CompactList materials = QCoro::waitFor(catalogue_set_up::materialsOf(CompactList::fromJson(items)));
        QCOMPARE(materials.size(), std::size_t(3));
        // Stored: toner (archived since) and paper, paper twice (the first entry wins).
        QHash<QString, QString> quantities = catalogue_set_up::storedQuantities(Json::parse(R"([
            {"material_id": "m2", "quantity": "1"}, {"material_id": "m1", "quantity": 0.5},
            {"material_id": "m1", "quantity": "9"}])"));
        // The stored number 0.5 is turned into text, and the later "9" for the same material does
        // not replace it.
        QCOMPARE(quantities.value(QStringLiteral("m1")), QStringLiteral("0.5"));
        quantities.insert(QStringLiteral("m3"), QStringLiteral("   "));
        quantities.insert(QStringLiteral("m4"), QStringLiteral(" 2.50 "));
        // The body follows the materials, not the quantities. Toner has a stored quantity but is
        // no longer a material, glue has only blanks, so paper and tape remain. " 2.50 " loses its
        // blanks but keeps its last zero.
        QCOMPARE(json::toText(catalogue_set_up::consumablesBody(materials, quantities)),
                 QStringLiteral(R"([{"material":"m1","quantity":"0.5"},{"material":"m4","quantity":"2.50"}])"));
        // With nothing filled in, the body is an empty array and not null.
        QCOMPARE_JSON(catalogue_set_up::consumablesBody(materials, {}), Json::array());
    }

    void sellingUnitsSendNamedRowsAsTyped()
    {
        // The label decides whether a row is sent: the blank one is dropped although it has a
        // factor, while "Tray" goes out with an empty factor. Factors are trimmed but not parsed,
        // so "1e-3" keeps its spelling.
        const QList<catalogue_set_up::SellingUnitRow> rows = {
            {QStringLiteral(" Crate "), QStringLiteral(" 24 ")},
            {QStringLiteral("   "), QStringLiteral("6")},
            {QStringLiteral("Gram"), QStringLiteral("1e-3")},
            {QStringLiteral("Tray"), QString()},
        };
        QCOMPARE(json::toText(catalogue_set_up::sellingUnitsBody(rows)),
                 QStringLiteral(R"([{"label":"Crate","factor":"24"},{"label":"Gram","factor":"1e-3"},)"
                                R"({"label":"Tray","factor":""}])"));
        // A factor that arrives as the number 24 becomes the text "24", the form in which rows are
        // edited and sent.
        const auto read = catalogue_set_up::sellingUnitRows(Json::parse(R"([{"id": "u", "label": "Crate", "factor": 24}])"));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().factor, QStringLiteral("24"));
    }

    void photographSizeIsCheckedAtTheLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        // The limit is inclusive: 2 * 1024 * 1024 = 2097152 bytes pass and one more is refused.
        // Zero passes as well, since the rule is only an upper bound.
        QTest::newRow("exactly 2 MiB") << qint64(2097152) << true;
        QTest::newRow("one byte more") << qint64(2097153) << false;
        QTest::newRow("empty") << qint64(0) << true;
    }
    void photographSizeIsCheckedAtTheLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        // checkSize answers by throwing, so each path asserts the expectation: returning normally
        // fails a row that should be refused, and an AppError fails a row that should be accepted.
        try {
            CataloguePhotos::checkSize(size);
            QVERIFY(accepted);
        } catch (const AppError &refusal) {
            QVERIFY(!accepted);
            QCOMPARE(refusal.text(), QStringLiteral("Choose an image smaller than 2 MB."));
        }
    }

    void primaryPhotographGoesFirst()
    {
        const Json photos = Json::parse(R"([{"id": 1}, {"id": 2}, {"id": 3}])");
        // The chosen photograph moves to the front and the others keep their relative order: 1, 2,
        // 3 with 2 chosen gives 2, 1, 3.
        QCOMPARE(json::toText(CataloguePhotos::primaryOrderBody(photos, Json(2))), QStringLiteral(R"({"order":[2,1,3]})"));
        const Json body = CataloguePhotos::replaceBody(Json{{"id", "p"}, {"revision", 4}}, QStringLiteral("QUJD"));
        QCOMPARE_JSON(body.at("revision"), Json(4));
        QCOMPARE_JSON(body.at("image_base64"), Json("QUJD"));
        // The operation id is not among the inputs, so only its form can be tested: fromString
        // gives a null QUuid for malformed text.
        QVERIFY(!QUuid::fromString(json::textAt(body, "operation_id")).isNull());
    }

    void fieldBodies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("choices");
        QTest::addColumn<QString>("sentChoices");
        // Each line is one choice. Lines are trimmed and blank ones dropped, so the
        // four-line-break style of typing does not create empty choices.
        QTest::newRow("choice") << "choice" << "Red\n\n  Blue " << R"(["Red","Blue"])";
        // Choices typed before the kind was changed stay in the form's text but are not sent for a
        // text field.
        QTest::newRow("text after typing choices") << "text" << "Red\nBlue" << "[]";
        QTest::newRow("choice without choices") << "choice" << "\n \n" << "[]";
    }
    void fieldBodies()
    {
        QFETCH(QString, kind);
        QFETCH(QString, choices);
        QFETCH(QString, sentChoices);
        // Without a listed field the form starts a new one, whose kind is empty until the user
        // picks it.
        CatalogueFieldForm added(std::nullopt);
        QCOMPARE(added.kind, QString());
        added.label = QStringLiteral("  Colour ");
        added.kind = kind;
        added.choicesText = choices;
        const Json body = added.buildBody();
        QCOMPARE(json::toText(body.at("choices")), sentChoices);
        QCOMPARE_JSON(body.at("label"), Json("Colour"));
        // A new field has no earlier revision to refer to, so the two keys used for edits must be
        // absent. It still gets an id, made by the form.
        QVERIFY(!body.contains("revision") && !body.contains("operation_id"));
        QVERIFY(!QUuid::fromString(json::textAt(body, "id")).isNull());
    }

    void editedFieldKeepsItsIdentity()
    {
        const Json listed = Json::parse(R"({"id": "f-1", "label": "Size", "kind": "choice", "choices": ["S", "M"],
                                            "revision": 3})");
        CatalogueFieldForm form(listed);
        QVERIFY(form.active);  // missing "active" opens switched on
        QCOMPARE(form.choicesText, QStringLiteral("S\nM"));
        const Json body = form.buildBody();
        // Keys are compared in the order of the body, so this fails on a missing, extra or moved
        // key. An edit adds revision and operation_id at the end.
        QCOMPARE(QStringList(QList<QString>{"id", "label", "kind", "active", "choices", "revision", "operation_id"}),
                 [&] {
                     QStringList keys;
                     for (auto entry = body.begin(); entry != body.end(); ++entry)
                         keys.append(QString::fromStdString(entry.key()));
                     return keys;
                 }());
        QCOMPARE_JSON(body.at("id"), Json("f-1"));
        QCOMPARE_JSON(body.at("revision"), Json(3));
        // An explicit false is respected; the default applies to a missing key.
        QVERIFY(!CatalogueFieldForm(Json::parse(R"({"id": "f", "active": false})")).active);
    }

    void cardActionsFollowTheModules_data()
    {
        using Action = CatalogueStudio::ItemAction;
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("batchDialog");
        QTest::addColumn<QList<Action>>("actions");
        const QStringList all = {"services", "catalogue_photos", "units", "batches", "catalogue_fields"};
        // Goods get batches and selling units, where a service gets consumables instead. The lists
        // are compared in order, so the order of the actions is part of the expectation.
        QTest::newRow("stock product, all modules")
            << all << "goods" << true
            << QList<Action>{Action::Specifications, Action::UploadPhoto, Action::ManagePhotos, Action::Batches,
                             Action::SellingUnits};
        QTest::newRow("service, all modules")
            << all << "service" << true
            << QList<Action>{Action::Specifications, Action::UploadPhoto, Action::ManagePhotos, Action::Consumables};
        // The batches module alone is not enough: without a connected dialog the action is left
        // out, while selling units are unaffected.
        QTest::newRow("batch dialog not connected")
            << QStringList{"batches", "units"} << "goods" << false << QList<Action>{Action::SellingUnits};
        QTest::newRow("no kind is a stock product") << QStringList{"services", "batches"} << "" << true
                                                    << QList<Action>{Action::Batches};
        QTest::newRow("no modules") << QStringList() << "goods" << true << QList<Action>{};
    }
    void cardActionsFollowTheModules()
    {
        using Action = CatalogueStudio::ItemAction;
        QFETCH(QStringList, modules);
        QFETCH(QString, kind);
        QFETCH(bool, batchDialog);
        QFETCH(QList<Action>, actions);
        CatalogueStudio studio({});
        // No items are loaded, because actionsFor takes the item as an argument and needs only the
        // modules from the studio.
        studio.setItemsForTest(CompactList(), QSet<QString>(modules.begin(), modules.end()));
        Json item = Json{{"id", "i"}, {"name", "Item"}};
        // For the row without a kind the key is left out entirely, so a missing item_kind is
        // tested and not an empty one.
        if (!kind.isEmpty())
            item["item_kind"] = json::toStd(kind);
        QCOMPARE(studio.actionsFor(item, batchDialog), actions);
        QCOMPARE(studio.offersAddService(), modules.contains(QStringLiteral("services")));
        // The owner hint is expected only when no module at all is on.
        QCOMPARE(studio.showsOwnerHint(), modules.isEmpty());
    }

    void countLineCountsTheFilteredItems()
    {
        Json items = Json::array();
        // Lamps fall on i = 0, 40 and 80, which makes 3 of them among 117 soaps.
        for (int i = 0; i < 120; ++i)
            items.push_back(Json{{"id", std::to_string(i)}, {"name", i % 40 == 0 ? "Solar Lamp" : "Soap"}});
        CatalogueStudio studio({});
        studio.setItemsForTest(CompactList::fromJson(items), {});
        QCOMPARE(studio.countLine(), QStringLiteral("120 of 120 items"));
        // Lower-case "lamp" finds "Solar Lamp", so the search ignores case and matches inside the
        // name. The total stays at 120.
        studio.setSearchText(QStringLiteral("lamp"));
        QCOMPARE(studio.countLine(), QStringLiteral("3 of 120 items"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(CatalogueBodiesTest)
#include "tst_catalogue_bodies.moc"
