/*
 * Lists the choice groups held by a DiningChoices model and opens the group editor on them. The
 * model reports changes through a hook that calls redraw(), which sets the controls and builds all
 * cards anew from the model. Buttons start coroutines, either a plain load or edit(), which waits
 * for the dialog and then loads again. The page keeps no copy of the list apart from the group
 * each edit button carries.
 */
#include "gui/hospitality/dining_choices_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/hospitality/dining_choices.h"
#include "gui/hospitality/hospitality_widgets.h"
#include "gui/kit/apply_theme.h"
#include "gui/hospitality/choice_group_dialog.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_icons.h"
#include "gui/kit/desk_list_view.h"

DiningChoicesPage::DiningChoicesPage(std::shared_ptr<Api> api, Session *session, QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Menu choices & extras"));
    // The hook holds a guarded pointer, so a change reported after the page is gone does nothing.
    QPointer<DiningChoicesPage> self(this);
    DiningChoices::Hooks hooks;
    hooks.changed = [self] {
        if (self)
            self->redraw();
    };
    m_choices = new DiningChoices(std::move(api), session, std::move(hooks), this);

    const QColor iconColor = themeOf(this).scheme.primary;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto *titleBar = new QHBoxLayout;
    m_back = new QToolButton(this);
    m_back->setIcon(deskIcon(DeskIcon::Back, iconColor));
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    connect(m_back, &QToolButton::clicked, this, &DiningChoicesPage::backRequested);
    titleBar->addWidget(m_back);
    auto *title = new QLabel(QStringLiteral("Menu choices & extras"), this);
    QFont large = title->font();
    large.setBold(true);
    // Scales the title from the widget's own font, so 10 pt becomes 14 pt.
    large.setPointSizeF(large.pointSizeF() * 1.4);
    title->setFont(large);
    title->setAccessibleName(title->text());
    titleBar->addWidget(title, 1);
    column->addLayout(titleBar);

    auto *actions = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Add choice group"), this);
    m_add->setAccessibleName(m_add->text());
    m_add->setIcon(deskIcon(DeskIcon::Add, themeOf(this).scheme.onPrimary));
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, [this] { hospitality_widgets::settle(edit(std::nullopt)); });
    actions->addWidget(m_add);
    m_refresh = hospitality_widgets::refreshButton(this);
    connect(m_refresh, &QToolButton::clicked, this, [this] { hospitality_widgets::settle(m_choices->load()); });
    actions->addWidget(m_refresh);
    actions->addStretch(1);
    column->addLayout(actions);

    m_list = new DeskListView(this);
    column->addWidget(m_list, 1);
    // redraw() uses m_add, m_refresh and m_list, so both it and the load, whose progress can call
    // it through the hook, have to come after those are created.
    redraw();
    hospitality_widgets::settle(m_choices->load());
}

void DiningChoicesPage::redraw()
{
    const bool loading = m_choices->loading();
    m_add->setEnabled(!loading);
    m_refresh->setEnabled(!loading);
    m_list->setBusy(loading);
    // An empty error text is turned into no value, which takes away the message of an earlier
    // failed load.
    m_list->setError(m_choices->error().isEmpty() ? std::nullopt : std::optional<QString>(m_choices->error()));
    QList<QWidget *> cards;
    for (const Json &group : m_choices->groups()) {
        auto *card = new DeskCard(DiningChoices::cardTitle(group));
        card->addLine(DiningChoices::cardRule(group), DeskCard::Tone::Muted);
        for (const QString &line : DiningChoices::optionLines(group))
            card->addLine(line);
        QPushButton *editButton = card->addAction(QStringLiteral("Edit / disable"));
        editButton->setEnabled(!loading);
        // The group is captured by value, so the button still has its record after the model has
        // replaced its list.
        connect(editButton, &QPushButton::clicked, this, [this, group] { hospitality_widgets::settle(edit(group)); });
        cards.append(card);
    }
    m_list->setCards(cards);
}

// The group is taken by value because the coroutine outlives the call that started it. The
// dialog's answer is dropped, since the reload follows either way. While the dialog is open the
// page itself may be destroyed, so m_choices is touched again only if self still stands; after the
// second wait no member is used.
QCoro::Task<> DiningChoicesPage::edit(std::optional<Json> group)
{
    QPointer<DiningChoicesPage> self(this);
    QCoro::Task<bool> editing = openChoiceGroupDialog(this, m_choices->api(), m_choices->editorProducts(), std::move(group));
    co_await std::move(editing);
    if (self) {
        auto awaited = m_choices->load();
        co_await std::move(awaited);
        }
}
