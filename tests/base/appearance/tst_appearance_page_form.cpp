/*
 * Exercises the appearance form's life: loading a presentation, choosing an accent and widgets,
 * freezing a request and taking in the reply to a save. A frozen request stays the same through
 * later choices until useSaved releases it, which is what lets a save be repeated unchanged.
 * useLoaded replaces the choices and insists on its lists, while useSaved accepts a partial reply
 * and leaves the chosen accent alone. Each test builds its own form, so none depends on another
 * having run.
 */
#include <QTest>

#include "base/appearance/appearance_form.h"
#include "base/util/describe.h"

namespace {

// A presentation with an own-case palette key and a palette key that is not a colour; the
// accent is given as JSON text, or left out when empty.
Json presentation(const QString &accentJson)
{
    Json map = Json::object();
    map["revision"] = 7;
    map["palettes"] = Json{{"#1E5AA8", "Harbour blue"}, {"#2e7d32", "Forest green"}, {"teal", "Named teal"}};
    // "sales" stands twice so that the tests can see a repeated key being dropped.
    map["widgets"] = Json::array({"sales", "recent", "sales"});
    map["available_widgets"] = Json{{"sales", "Sales"}, {"recent", "Recent sales"}, {"trends", "Sales trend"}};
    // An empty argument leaves the key out, whereas the JSON text "" in quotes stores an empty
    // accent; the tables use both.
    if (!accentJson.isEmpty())
        map["accent"] = json::parse(accentJson.toUtf8());
    return map;
}

}  // namespace

class AppearanceFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadedAccentIsChosenOnlyWhenOffered_data()
    {
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("offered") << "\"#1E5AA8\"" << "#1E5AA8";
        QTest::newRow("offered lower case key") << "\"#2e7d32\"" << "#2e7d32";
        // Keys are matched exactly: "#1e5aa8" is not the offered "#1E5AA8", although both name the
        // same colour.
        QTest::newRow("other case than the key") << "\"#1e5aa8\"" << "";
        QTest::newRow("not offered") << "\"#123456\"" << "";
        QTest::newRow("industry default") << "\"\"" << "";
        QTest::newRow("missing") << "" << "";
        QTest::newRow("not text") << "42" << "";
    }
    void loadedAccentIsChosenOnlyWhenOffered()
    {
        QFETCH(QString, accent);
        QFETCH(QString, chosen);
        AppearanceForm form;
        // Chosen before loading, so an accent that useLoaded failed to clear would show up in the
        // rows that expect none.
        form.chooseAccent(QStringLiteral("#2e7d32"));
        form.useLoaded(presentation(accent));
        QCOMPARE(form.accent(), chosen);
        // Repeated keys of the reply are chosen once, in their first place.
        QCOMPARE(form.widgets(), (QStringList{"sales", "recent"}));
    }

    void palettesKeepTheServersOrderAndOnlyColoursGetADot()
    {
        AppearanceForm form;
        form.useLoaded(presentation(QString()));
        const QList<AppearanceForm::Palette> palettes = form.palettes();
        QCOMPARE(palettes.size(), 3);
        QCOMPARE(palettes.at(0).name, QStringLiteral("Harbour blue"));
        // The colour is opaque ARGB: "#1E5AA8" gains the alpha byte FF and becomes 0xFF1E5AA8.
        QCOMPARE(palettes.at(0).colour, std::optional<quint32>(0xFF1E5AA8));
        QCOMPARE(palettes.at(1).colour, std::optional<quint32>(0xFF2E7D32));
        // "teal" is a colour name Qt knows, yet the palette gets no colour, because its key is not
        // written as #RRGGBB.
        QVERIFY(!palettes.at(2).colour);
        QCOMPARE(form.availableWidgets().at(2).name, QStringLiteral("Sales trend"));
    }

    void replyWithoutItsListsIsRefusedAndChangesNothing_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("palettes") << "palettes";
        QTest::newRow("widgets") << "widgets";
        QTest::newRow("available widgets") << "available_widgets";
    }
    void replyWithoutItsListsIsRefusedAndChangesNothing()
    {
        QFETCH(QString, missing);
        AppearanceForm form;
        form.useLoaded(presentation("\"#1E5AA8\""));
        form.setWidget(QStringLiteral("trends"), true);
        QVERIFY(form.freeze(QStringLiteral("Rebrand")));
        // The reply also lacks an accent and the "trends" choice, so a load that applied anything
        // before checking its lists would change the values compared below.
        Json incomplete = presentation(QString());
        incomplete.erase(json::toStd(missing));
        QVERIFY_THROWS_EXCEPTION(AppError, form.useLoaded(incomplete));
        QCOMPARE(form.accent(), QStringLiteral("#1E5AA8"));
        QCOMPARE(form.widgets(), (QStringList{"sales", "recent", "trends"}));
        QVERIFY(form.isFrozen());
    }

    void frozenRequestHasItsKeysInOrderAndIsReusedUntilReleased()
    {
        AppearanceForm form;
        form.useLoaded(presentation("\"#1E5AA8\""));
        // Switching a widget off and on again moves it to the end: sales, recent becomes recent,
        // then recent, trends, then recent, trends, sales.
        form.setWidget(QStringLiteral("sales"), false);
        form.setWidget(QStringLiteral("trends"), true);
        form.setWidget(QStringLiteral("sales"), true);
        // No accent is a choice too, and is sent as an empty text instead of being left out.
        form.chooseAccent(QString());
        QVERIFY(form.freeze(QStringLiteral("  New season \n")));
        const Json first = *form.frozenRequest();
        QStringList keys;
        for (const auto &[key, value] : first.items())
            keys.append(json::toQString(key));
        QCOMPARE(keys, (QStringList{"operation_id", "revision", "accent", "widgets", "reason"}));
        QCOMPARE(json::toText(first.at("widgets")), QStringLiteral("[\"recent\",\"trends\",\"sales\"]"));
        QCOMPARE(json::textAt(first, "accent"), QString());
        QCOMPARE(json::textAt(first, "reason"), QStringLiteral("New season"));
        QCOMPARE(json::toText(first.at("revision")), QStringLiteral("7"));

        // Choices made afterwards do not reach the frozen body; a blank reason does not matter.
        form.chooseAccent(QStringLiteral("#2e7d32"));
        QVERIFY(form.freeze(QString()));
        QCOMPARE(json::toText(*form.frozenRequest()), json::toText(first));

        Json saved = presentation("\"\"");
        saved["revision"] = 8;
        form.useSaved(saved);
        QVERIFY(!form.isFrozen());
        // The reply's accent was empty, but the choice made after freezing survives; only the
        // revision and the release come from the save.
        QCOMPARE(form.accent(), QStringLiteral("#2e7d32"));
        QVERIFY(form.freeze(QStringLiteral("Again")));
        QCOMPARE(json::toText(form.frozenRequest()->at("revision")), QStringLiteral("8"));
        // A new request needs a new operation id, while a repeat of the frozen one keeps the old
        // id.
        QVERIFY(json::textAt(*form.frozenRequest(), "operation_id") != json::textAt(first, "operation_id"));
    }

    void incompleteChoicesFreezeNothing_data()
    {
        QTest::addColumn<bool>("withWidget");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no widget") << false << "Rebrand";
        QTest::newRow("blank reason") << true << " \t ";
        QTest::newRow("empty reason") << true << "";
    }
    void incompleteChoicesFreezeNothing()
    {
        QFETCH(bool, withWidget);
        QFETCH(QString, reason);
        AppearanceForm form;
        form.useLoaded(presentation(QString()));
        // Loading chose sales and recent. With sales off, the second switch decides between one
        // widget and none, so each row lacks just one thing.
        form.setWidget(QStringLiteral("sales"), false);
        form.setWidget(QStringLiteral("recent"), withWidget);
        QVERIFY(!form.freeze(reason));
        QVERIFY(!form.isFrozen());
    }

    void revisionMissingFromThePresentationIsSentAsNull()
    {
        AppearanceForm form;
        Json loaded = presentation(QString());
        loaded.erase("revision");
        form.useLoaded(loaded);
        QVERIFY(form.freeze(QStringLiteral("Rebrand")));
        // The key has to be there with a null value; a body without it would be a different
        // request.
        QVERIFY(form.frozenRequest()->contains("revision"));
        QVERIFY(form.frozenRequest()->at("revision").is_null());
    }

    void saveReplyWithoutListsKeepsThoseShown()
    {
        AppearanceForm form;
        form.useLoaded(presentation(QString()));
        // useLoaded would refuse such a reply, since all three lists are missing. Here the new
        // revision is taken and the earlier lists stay.
        form.useSaved(json::parse("{\"accent\": \"#1E5AA8\", \"revision\": 8}"));
        QCOMPARE(form.palettes().size(), 3);
        QCOMPARE(form.availableWidgets().size(), 3);
        QCOMPARE(json::toText(form.loaded()->at("revision")), QStringLiteral("8"));
    }
};

QTEST_GUILESS_MAIN(AppearanceFormTest)
#include "tst_appearance_page_form.moc"
