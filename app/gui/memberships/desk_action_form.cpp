/*
 * Waits for one business action form as a coroutine, then reports a failure or reloads the list if
 * the page has survived the wait.
 */
#include "gui/memberships/desk_action_form.h"

#include <QPointer>
#include <QWidget>

#include "base/desk_kit/desk_model.h"
#include "gui/records/business_action_form.h"

QCoro::Task<bool> runDeskActionForm(QWidget *page, DeskModel *desk, std::function<QCoro::Task<>()> reload,
                                    QList<ActionField> fields, QString endpoint, ActionPayloadBuilder payloadBuilder,
                                    QString title, QString explanation)
{
    const QPointer<QWidget> pageAlive(page);
    const QPointer<DeskModel> deskAlive(desk);
    // Taken before the form opens, because it has to describe the desk at the moment of the call
    // and not after the wait.
    const std::function<bool()> same = desk->stillSame();
    bool saved = false;
    try {
        QCoro::Task<bool> showing = businessActionForm(page, desk->api(), std::move(fields), std::move(endpoint),
                                                       std::move(payloadBuilder), std::move(title), std::move(explanation));
        saved = co_await std::move(showing);
    } catch (...) {
        if (pageAlive && deskAlive && same())
            desk->showFailure(std::current_exception());
        co_return false;
    }
    // Callers pass a reload that captures the page, so it must not run once the page is gone.
    if (saved && pageAlive && same()) {
        QCoro::Task<> reloading = reload();
        co_await std::move(reloading);
    }
    co_return saved;
}
