/*
 * Posts a new dining table. save() copies the typed values into a body builder and passes it to
 * the write object, whose client id becomes the table's id.
 */
#include "base/hospitality/table_form.h"

#include "base/desk_kit/confirmed_sender.h"
#include "base/hospitality/dining_rules.h"
#include "base/util/app_error.h"

namespace {

// Sets no saving text, so that one keeps the default of DeskWriteTexts.
DeskWriteTexts texts()
{
    DeskWriteTexts texts;
    texts.confirm = QStringLiteral("Save table");
    texts.retryLine = QStringLiteral("Retry preserves this table. Close and reopen to change it.");
    return texts;
}

}  // namespace

TableForm::TableForm(std::shared_ptr<Api> api)
    : m_api(std::move(api)), m_write(DeskWrite::create(WritePolicy::KeepUntilClosed, texts()))
{
}

QCoro::Task<bool> TableForm::save(QString branch, QString name, QString seats)
{
    // The branch is checked before newTableBody() sees the other fields, and since the builder
    // throws, no body exists to post without one.
    const auto build = [id = m_write->clientId(), branch, name, seats] {
        if (branch.isEmpty())
            throw AppError(QStringLiteral("Choose the table's branch."));
        return dining_rules::newTableBody(id, branch, name, seats);
    };
    auto awaited = m_write->submit(build,
                                       confirmedSender(m_api, "POST", QStringLiteral("/api/industry/dining/tables/")));
    co_return co_await std::move(awaited);
}
