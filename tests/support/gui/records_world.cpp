#include "support/gui/records_world.h"

#include <QComboBox>
#include <QTest>

#include "gui/records/records_page.h"
#include "gui/records/searchable_record_picker.h"
#include "support/gui/record_picker_choice.h"

bool RecordsWorld::start()
{
    if (!m_world.start()) {
        m_failure = m_world.errorText();
        return false;
    }
    if (!m_world.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword)
        || !m_world.openBusiness(StandinPlatform::sampleShopName)) {
        m_failure = m_world.failure();
        return false;
    }
    const Json tokens = platform().signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword);
    m_token = json::textAt(tokens, "access");
    m_business = platform().businessId(m_token, StandinPlatform::sampleShopName);
    return true;
}

StandinPlatform::Reply RecordsWorld::call(const QByteArray &method, const QString &path, const Json &body)
{
    return platform().request(method, path, body, StandinPlatform::authHeaders(m_token, m_business));
}

Json RecordsWorld::list(const QString &kind)
{
    const Json reply = call("GET", QStringLiteral("/api/%1/?page_size=1000").arg(kind)).json;
    // The reply may be a bare array or an object with the records under "results"; callers get the
    // plain list either way.
    return reply.is_array() ? reply : json::at(reply, "results");
}

std::unique_ptr<RecordsPage> RecordsWorld::openPage(const QString &kind)
{
    auto page = std::make_unique<RecordsPage>(kind, &session());
    page->resize(1000, 700);
    page->show();
    // A page still loading after 15 seconds is returned all the same, with a warning in the test
    // log.
    if (!QTest::qWaitFor([&page] { return !page->browser().loading(); }, 15000))
        qWarning("the records page of %s did not finish loading", qPrintable(kind));
    return page;
}

bool RecordsWorld::choose(QWidget *dialog, const QString &name, const QString &entry)
{
    if (auto *picker = dialog->findChild<SearchableRecordPicker *>(name)) {
        const std::optional<QString> id = pickerRecordShowing(picker, entry);
        return id && chooseInPicker(picker, *id);
    }
    auto *box = dialog->findChild<QComboBox *>(name);
    if (!box)
        return false;
    const int index = box->findText(entry, Qt::MatchStartsWith);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    // setCurrentIndex() does not raise activated(), which Qt keeps for a user's pick, so it is
    // sent by hand for slots that listen to it.
    Q_EMIT box->activated(index);
    return true;
}
