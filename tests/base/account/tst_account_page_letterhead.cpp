/*
 * Checks how a shop's branding record becomes four letterhead texts and a logo line, and how
 * edited texts with an optional logo become the multipart form that is sent. Both tests run from
 * tables: the `_data` method lists the cases and its partner fetches one row at a time. The order
 * of the four text fields matters in both, because the expected lists are compared by position.
 */
#include <QTest>

#include "base/account/shop_letterhead.h"

class ShopLetterheadTest : public QObject {
    Q_OBJECT

    static QStringList partNames(const HttpMultipartForm &form)
    {
        QStringList names;
        for (const HttpFormPart &part : form.parts())
            names.append(part.name);
        return names;
    }

private Q_SLOTS:
    void brandingRecordReadsAsText_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("logoLine");
        QTest::newRow("complete") << "{'contact_email': 'a@shop.example', 'contact_phone': '+254 1',"
                                     " 'receipt_address': 'Road 1', 'receipt_footer': 'Thanks', 'has_logo': true}"
                                  << QStringList{"a@shop.example", "+254 1", "Road 1", "Thanks"} << "Shop logo is saved";
        QTest::newRow("footer null, no logo")
            << "{'contact_email': 'a@shop.example', 'receipt_footer': null, 'has_logo': false}"
            << QStringList{"a@shop.example", "", "", ""} << "No shop logo saved";
        // A JSON number is read as its digits, 712345678 as "712345678", and a key that is absent
        // reads as an empty text.
        QTest::newRow("footer missing, has_logo missing") << "{'contact_phone': 712345678}"
                                                          << QStringList{"", "712345678", "", ""} << "No shop logo saved";
        // Only the JSON value true counts as a logo; the text 'yes' does not.
        QTest::newRow("has_logo not true") << "{'has_logo': 'yes'}" << QStringList{"", "", "", ""}
                                           << "No shop logo saved";
    }
    void brandingRecordReadsAsText()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, texts);
        QFETCH(QString, logoLine);
        // Rows write JSON with single quotes, for readability.
        const Json branding = json::parse(QString(record).replace(u'\'', u'"').toUtf8());
        const QHash<QString, QString> read = ShopLetterhead::textsOf(branding);
        QStringList inOrder;
        // The hash has no order of its own, so the texts are collected by walking fields(), whose
        // order the expected lists follow.
        for (const ShopLetterhead::Field &field : ShopLetterhead::fields())
            inOrder.append(read.value(field.key));
        QCOMPARE(inOrder, texts);
        // The first argument is empty, so the line depends only on what hasLogo read from the
        // record.
        QCOMPARE(ShopLetterhead::logoLine(std::nullopt, ShopLetterhead::hasLogo(branding)), logoLine);
    }

    void formSendsAllFourTextsAndTheLogoWhenChosen_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QByteArray>("contentType");
        const QStringList texts = {"contact_email", "contact_phone", "receipt_address", "receipt_footer"};
        QTest::newRow("no logo") << QString() << QByteArray() << texts << QByteArray();
        // The bytes are no real image, so the type has to come from the file name, and ".PNG" in
        // capitals still gives image/png.
        QTest::newRow("png") << "Shop Logo.PNG" << QByteArray("png bytes") << texts + QStringList{"receipt_logo"}
                             << QByteArray("image/png");
        QTest::newRow("jpeg") << "logo.jpeg" << QByteArray("jpeg bytes") << texts + QStringList{"receipt_logo"}
                              << QByteArray("image/jpeg");
        QTest::newRow("jpg") << "logo.jpg" << QByteArray("jpg bytes") << texts + QStringList{"receipt_logo"}
                             << QByteArray("image/jpeg");
        // A name without bytes counts as no logo: four parts, and no receipt_logo.
        QTest::newRow("chosen but nothing read") << "logo.png" << QByteArray() << texts << QByteArray();
    }
    void formSendsAllFourTextsAndTheLogoWhenChosen()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, parts);
        QFETCH(QByteArray, contentType);
        std::optional<ShopLetterhead::Logo> logo;
        // The row with a name but no bytes still passes a Logo, so form() itself has to leave it
        // out.
        if (!fileName.isEmpty())
            logo = ShopLetterhead::Logo{fileName, bytes};
        const QHash<QString, QString> texts = {{"contact_email", "a@shop.example"}, {"receipt_footer", " Thanks "}};
        const HttpMultipartForm form = ShopLetterhead::form(texts, logo);
        // Comparing the names first makes the positions below certain: 0 contact_email, 1
        // contact_phone, 3 receipt_footer, 4 the logo.
        QCOMPARE(partNames(form), parts);
        // Empty fields go along as empty parts; texts go as typed.
        QCOMPARE(form.parts().at(1).data, QByteArray());
        QCOMPARE(form.parts().at(3).data, QByteArray(" Thanks "));
        QVERIFY(form.parts().at(0).fileName.isEmpty());
        if (parts.size() == 5) {
            const HttpFormPart &file = form.parts().at(4);
            QCOMPARE(file.fileName, fileName);
            QCOMPARE(file.data, bytes);
            QCOMPARE(file.contentType, contentType);
        }
    }
};

QTEST_GUILESS_MAIN(ShopLetterheadTest)
#include "tst_account_page_letterhead.moc"
