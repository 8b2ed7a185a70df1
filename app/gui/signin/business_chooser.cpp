/*
 * Turns the signed-in user's businesses into a scrolling column of cards and runs the choice a
 * card starts. The list is read once in the constructor, so a changed user needs a new chooser. A
 * press enters the open() coroutine, which waits for the replaceable action or the Session and
 * reports a failure in place, leaving the cards ready for another try.
 */
#include "gui/signin/business_chooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "gui/kit/apply_theme.h"
#include "gui/kit/brand_logo.h"
#include "gui/signin/business_card.h"
#include "base/util/describe.h"
#include "print/fonts/icon_font.h"
#include "gui/kit/message_bar.h"
#include "base/session/request_scope.h"
#include "base/session/session.h"
#include "gui/shell/shell_top_bar.h"
#include "gui/kit/tavoly_brand.h"

BusinessChooser::BusinessChooser(Session *session, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("BusinessChooser"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ShellTopBar(QStringLiteral("Choose your business"), session, this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *surface = new QWidget(scroll);
    auto *row = new QHBoxLayout(surface);
    auto *body = new QWidget(surface);
    body->setMaximumWidth(760);
    row->addStretch(1);
    row->addWidget(body, 100);
    row->addStretch(1);
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(24, 32, 24, 32);
    list->setSpacing(12);
    list->addWidget(new BrandLogo(70, body), 0, Qt::AlignLeft);
    auto *heading = new QLabel(QStringLiteral("Your business workspace"), body);
    heading->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 800;"));
    list->addWidget(heading);
    list->addWidget(new QLabel(QStringLiteral("Choose a business to manage sales, stock and your team."), body));
    list->addSpacing(8);
    // A local copy that has to live through the loop, as the list below may refer into it. Without
    // a user, or when the entry is not an array, no card is made.
    const Json me = session->me().value_or(Json());
    const Json &businesses = json::at(me, "businesses");
    if (businesses.is_array()) {
        for (const Json &business : businesses)
            list->addWidget(card(business));
    }
    list->addStretch(1);
    scroll->setWidget(surface);
    column->addWidget(scroll, 1);
}

QWidget *BusinessChooser::card(const Json &business)
{
    auto *card = new BusinessCard(business, this);
    // The handler holds its own copy of the business, so it does not depend on the JSON read in
    // the constructor.
    connect(card, &BusinessCard::clicked, this, [this, business] { open(business); });
    if (!m_firstCard)
        m_firstCard = card;
    return card;
}

void BusinessChooser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The stack hands the focus to the first control of the new view (the top bar's buttons),
    // or to none when the sign-in form had it disabled; the next key belongs to a card.
    if (m_firstCard && !qobject_cast<BusinessCard *>(window()->focusWidget()))
        m_firstCard->setFocus(Qt::OtherFocusReason);
}

// Takes the business by value, so the coroutine owns it across the wait.
QCoro::Task<> BusinessChooser::open(Json business)
{
    if (m_choosing)
        co_return;
    // Set before the first suspension, so a second press arriving during the wait finds it and
    // returns.
    m_choosing = true;
    const RequestScope started(m_session, this);
    try {
        QCoro::Task<> choosing = m_choose ? m_choose(std::move(business)) : m_session->choose(std::move(business));
        co_await std::move(choosing);
    } catch (...) {
        // The choice itself changes the business, so only the sign-in and the chooser count.
        if (started.ownerAlive() && started.sameSignIn())
            message(this, describe(std::current_exception()));
    }
    // Reached after success and failure alike. A successful choice may have destroyed the chooser,
    // so the owner is checked before the member is written; after a failure this makes the cards
    // respond again.
    if (started.ownerAlive())
        m_choosing = false;
}
