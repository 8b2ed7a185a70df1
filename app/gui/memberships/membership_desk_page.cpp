#include "gui/memberships/membership_desk_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include <memory>

#include "base/memberships/membership_actions.h"
#include "base/memberships/membership_cards.h"
#include "base/memberships/membership_requests.h"
#include "core/app_error.h"
#include "core/apply_theme.h"
#include "gui/kit/desk_page_frame.h"
#include "gui/kit/document_printing.h"
#include "gui/memberships/membership_request_dialog.h"
#include "gui/memberships/desk_action_form.h"
#include "gui/records/date_pickers.h"

namespace {

using membership_actions::Term;
using membership_actions::Visit;

QString newClientId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Inputs of a request dialog: a column of notes and labelled controls.
class FormInputs : public QWidget {
public:
    FormInputs() { m_column = new QVBoxLayout(this); m_column->setContentsMargins(0, 0, 0, 0); }

    QLabel *note(const QString &text)
    {
        auto *label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setAccessibleName(text);
        m_column->addWidget(label);
        return label;
    }
    template <typename Control>
    Control *labelled(const QString &text, Control *control)
    {
        auto *label = new QLabel(text, this);
        label->setBuddy(control);
        control->setAccessibleName(text);
        m_column->addWidget(label);
        m_column->addWidget(control);
        m_labels.insert(control, label);
        return control;
    }
    QLineEdit *line(const QString &text, const QString &value = QString())
    {
        return labelled(text, new QLineEdit(value, this));
    }
    void add(QWidget *widget) { m_column->addWidget(widget); }
    // Shows or hides a control together with its label.
    void setShown(QWidget *control, bool shown)
    {
        control->setVisible(shown);
        if (QLabel *label = m_labels.value(control))
            label->setVisible(shown);
    }
    // Every control is disabled while the dialog is locked.
    void lock(bool locked)
    {
        for (QWidget *control : findChildren<QWidget *>()) {
            if (!qobject_cast<QLabel *>(control))
                control->setEnabled(!locked);
        }
    }

private:
    QVBoxLayout *m_column = nullptr;
    QHash<QWidget *, QLabel *> m_labels;
};

QComboBox *choiceOf(const Json &records, const std::function<QString(const Json &)> &name, const QString &chosen,
                    QWidget *parent)
{
    auto *choice = new QComboBox(parent);
    for (const Json &record : records)
        choice->addItem(name(record), json::textAt(record, "id"));
    choice->setCurrentIndex(chosen.isEmpty() ? -1 : choice->findData(chosen));
    return choice;
}

QString chosenId(const QComboBox *choice)
{
    return choice->currentIndex() < 0 ? QString() : choice->currentData().toString();
}

}  // namespace

MembershipDeskPage::MembershipDeskPage(const PageContext &context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MembershipDeskPage"));
    DeskModel::Inputs inputs{context.api, context.session, context.role, context.describe};
    m_desk = new MembershipDesk(std::move(inputs), context.refreshSession, context.onCheckout, this);

    m_frame = new DeskPageFrame(QStringLiteral("Memberships & attendance"), 18, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);

    m_views = new QButtonGroup(this);
    const QStringList names = {QStringLiteral("Members"), QStringLiteral("Offers"), QStringLiteral("Attendance")};
    for (int i = 0; i < names.size(); ++i) {
        auto *button = new QPushButton(names.at(i), this);
        button->setCheckable(true);
        button->setChecked(i == 0);
        button->setAccessibleName(names.at(i));
        button->setProperty(ThemeRole::ButtonVariant, "outlined");
        m_views->addButton(button, i);
        m_frame->header()->addWidget(button);
    }
    connect(m_views, &QButtonGroup::idClicked, this, [this](int id) {
        m_desk->chooseView(static_cast<MembershipDesk::View>(id));
    });
    m_refresh = DeskPageFrame::refreshButton(this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_desk->load(); });
    m_frame->header()->addWidget(m_refresh);
    m_enroll = new QPushButton(QStringLiteral("Enroll / quote"), this);
    m_enroll->setAccessibleName(QStringLiteral("Enroll / quote"));
    connect(m_enroll, &QPushButton::clicked, this, [this] { enroll(); });
    m_frame->header()->addWidget(m_enroll);
    m_createOffer = new QPushButton(QStringLiteral("Create offer"), this);
    m_createOffer->setAccessibleName(QStringLiteral("Create offer"));
    connect(m_createOffer, &QPushButton::clicked, this, [this] { offer(); });
    m_frame->header()->addWidget(m_createOffer);

    m_searchRow = new QWidget(this);
    auto *searchColumn = new QVBoxLayout(m_searchRow);
    searchColumn->setContentsMargins(0, 0, 0, 0);
    const QString searchLabel = QStringLiteral("Find customer or membership reference");
    m_search = new QLineEdit(m_searchRow);
    m_search->setObjectName(QStringLiteral("membership-search"));
    m_search->setAccessibleName(searchLabel);
    m_search->setClearButtonEnabled(true);
    auto *label = new QLabel(searchLabel, m_searchRow);
    label->setBuddy(m_search);
    searchColumn->addWidget(label);
    searchColumn->addWidget(m_search);
    m_frame->rows()->addWidget(m_searchRow);
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        m_desk->setSearch(m_search->text());
        m_desk->load();
    });
    m_frame->setEmptyText(QStringLiteral("No records in this view."));
    connect(m_frame->loadMoreButton(), &QPushButton::clicked, this, [this] { m_desk->load(true); });

    connect(m_desk, &MembershipDesk::changed, this, &MembershipDeskPage::redraw);
    redraw();
    m_desk->load();
    m_search->setFocus();
}

QPushButton *MembershipDeskPage::viewButton(MembershipDesk::View view) const
{
    return qobject_cast<QPushButton *>(m_views->button(static_cast<int>(view)));
}

void MembershipDeskPage::redraw()
{
    const DeskList &list = m_desk->list();
    const bool busy = list.busy();
    const MembershipDesk::View view = m_desk->view();
    for (QAbstractButton *button : m_views->buttons()) {
        button->setEnabled(!busy);
        button->setChecked(m_views->id(button) == static_cast<int>(view));
    }
    m_refresh->setEnabled(!busy);
    m_enroll->setVisible(view == MembershipDesk::View::Members);
    m_enroll->setEnabled(!busy);
    m_createOffer->setVisible(view == MembershipDesk::View::Offers && membership_actions::managesOffers(m_desk->role()));
    m_createOffer->setEnabled(!busy);
    m_searchRow->setVisible(view == MembershipDesk::View::Members);
    m_frame->showState(busy, list.errorText(), list.records().empty(), list.nextPage().has_value());
    if (m_shownView != static_cast<int>(view) || m_shown != list.records())
        showCards();
}

void MembershipDeskPage::showCards()
{
    const DeskList &list = m_desk->list();
    m_shown = list.records();
    m_shownView = static_cast<int>(m_desk->view());
    QList<QWidget *> cards;
    for (const Json &record : list.records()) {
        switch (m_desk->view()) {
        case MembershipDesk::View::Members:
            cards << termCard(record);
            break;
        case MembershipDesk::View::Offers:
            cards << offerCard(record);
            break;
        case MembershipDesk::View::Attendance:
            cards << visitCard(record);
            break;
        }
    }
    m_frame->setCards(cards);
}

QWidget *MembershipDeskPage::termCard(const Json &enrollment)
{
    auto *card = new DeskCard(membership_cards::termTitle(enrollment), membership_cards::termLines(enrollment));
    for (const Term action : membership_actions::forTerm(enrollment, m_desk->role())) {
        const bool filled = action == Term::PayAndActivate || action == Term::CheckIn;
        QPushButton *button = card->addButton(membership_actions::label(action), filled);
        connect(button, &QPushButton::clicked, this, [this, action, enrollment] {
            switch (action) {
            case Term::Statement:
                statement(enrollment);
                break;
            case Term::PayAndActivate:
                m_desk->payAndActivate(enrollment);
                break;
            case Term::CheckIn:
                checkin(enrollment);
                break;
            case Term::CancelQuote:
                status(enrollment, QStringLiteral("cancelled"));
                break;
            case Term::ApproveFreeze:
                freezeTerm(enrollment, false);
                break;
            case Term::ResumeFreezeEarly:
                freezeTerm(enrollment, true);
                break;
            case Term::Suspend:
                status(enrollment, QStringLiteral("suspended"));
                break;
            case Term::Resume:
                status(enrollment, QStringLiteral("active"));
                break;
            case Term::QuoteNextTerm:
                enroll(enrollment);
                break;
            }
        });
    }
    const QString note = membership_cards::termNote(enrollment);
    if (!note.isEmpty())
        card->addNote(note);
    return card;
}

QWidget *MembershipDeskPage::offerCard(const Json &offerRecord)
{
    auto *card = new DeskCard(membership_cards::offerTitle(offerRecord), {membership_cards::offerLine(offerRecord)});
    if (membership_actions::managesOffers(m_desk->role())) {
        QPushButton *edit = card->addButton(QStringLiteral("Edit future offer / availability"));
        connect(edit, &QPushButton::clicked, this, [this, offerRecord] { offer(offerRecord); });
    }
    return card;
}

QWidget *MembershipDeskPage::visitCard(const Json &entry)
{
    auto *card = new DeskCard(membership_cards::visitTitle(entry), {membership_cards::visitLine(entry)});
    for (const Visit action : membership_actions::forVisit(entry, m_desk->role())) {
        QPushButton *button = card->addButton(membership_actions::label(action));
        connect(button, &QPushButton::clicked, this,
                [this, action, entry] { visitAction(entry, action == Visit::Correct); });
    }
    const QString corrected = membership_cards::visitCorrection(entry);
    if (!corrected.isEmpty())
        card->addNote(corrected);
    return card;
}

QCoro::Task<> MembershipDeskPage::enroll(Json previous)
{
    const QPointer<MembershipDeskPage> self(this);
    QCoro::Task<std::optional<MembershipDesk::QuoteChoices>> preparing = m_desk->prepareQuote(previous);
    const std::optional<MembershipDesk::QuoteChoices> choices = co_await std::move(preparing);
    if (!self || !choices)
        co_return;

    auto *inputs = new FormInputs();
    inputs->note(QStringLiteral("This creates an unpaid quote. Access starts only after full checkout payment and the "
                                "start date. Renewal is a new term; earlier attendance stays in history."));
    QComboBox *offerChoice = inputs->labelled(
        QStringLiteral("Membership offer"),
        choiceOf(choices->offers, membership_quote::offerChoice, choices->offer, inputs));
    QComboBox *customerChoice = inputs->labelled(
        QStringLiteral("Customer"),
        choiceOf(choices->customers, [](const Json &customer) { return json::textAt(customer, "name"); },
                 choices->customer, inputs));
    auto start = std::make_shared<QDate>(choices->start);
    auto *startButton = new QPushButton(inputs);
    const auto showStart = [startButton, start] {
        const QString text = QStringLiteral("Start date: ") + start->toString(Qt::ISODate);
        startButton->setText(text);
        startButton->setAccessibleName(text);
    };
    showStart();
    startButton->setAutoDefault(false);
    inputs->add(startButton);
    const QDate first = choices->today;
    const QDate last = choices->latestStart;
    connect(startButton, &QPushButton::clicked, startButton, [startButton, start, first, last, showStart]() -> QCoro::Task<> {
        const QPointer<QPushButton> alive(startButton);
        QCoro::Task<std::optional<QDate>> picking = pickDate(startButton, first, last, *start);
        const std::optional<QDate> picked = co_await std::move(picking);
        if (alive && picked) {
            *start = *picked;
            showStart();
        }
    });
    offerChoice->setFocus();

    MembershipForm form;
    form.title = QStringLiteral("Quote a membership term");
    form.path = membership_requests::quotePath();
    form.inputs = inputs;
    form.lockInputs = [inputs](bool locked) { inputs->lock(locked); };
    const QString id = choices->id;
    form.payloadBuilder = [offerChoice, customerChoice, start, id] {
        const QString offerId = chosenId(offerChoice);
        const QString customerId = chosenId(customerChoice);
        if (offerId.isEmpty() || customerId.isEmpty())
            throw AppError(QStringLiteral("Choose an offer and customer."));
        return membership_requests::quote(id, offerId, customerId, *start);
    };
    QCoro::Task<bool> running = runMembershipForm(this, m_desk, std::move(form));
    co_await std::move(running);
}

QCoro::Task<> MembershipDeskPage::offer(std::optional<Json> existing)
{
    const QPointer<MembershipDeskPage> self(this);
    QCoro::Task<std::optional<MembershipOfferForm>> preparing = m_desk->prepareOffer(existing);
    std::optional<MembershipOfferForm> prepared = co_await std::move(preparing);
    if (!self || !prepared)
        co_return;
    const bool editing = prepared->editing();
    const QString id = editing ? json::textAt(*existing, "id") : newClientId();
    auto state = std::make_shared<MembershipOfferForm>(std::move(*prepared));

    auto *inputs = new FormInputs();
    inputs->note(QStringLiteral("Existing paid or quoted terms keep their own dates, fee and visit allowance. Zero "
                                "visits means unlimited visits within the term. No automatic renewal charge is taken."));
    auto *branch = inputs->labelled(QStringLiteral("Branch"), new QComboBox(inputs));
    for (const MembershipOfferForm::Choice &choice : state->branchChoices())
        branch->addItem(choice.name, choice.id);
    branch->setCurrentIndex(branch->findData(state->branch));
    QLineEdit *name = inputs->line(QStringLiteral("Offer name"), state->name);
    QLineEdit *days = inputs->line(QStringLiteral("Term in days (1–3660)"), state->days);
    QLineEdit *visits = inputs->line(QStringLiteral("Visit allowance (0 = unlimited)"), state->visits);
    QLineEdit *price = inputs->line(QStringLiteral("Fee at the service tax basis"), state->price);
    for (QLineEdit *number : {days, visits, price})
        number->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *service = inputs->labelled(QStringLiteral("Dedicated charge service"), new QComboBox(inputs));
    for (const MembershipOfferForm::Choice &choice : state->serviceChoices())
        service->addItem(choice.name, choice.id);
    service->setCurrentIndex(qMax(0, service->findData(state->service)));
    QLineEdit *taxRate = inputs->line(QStringLiteral("Tax percentage for the shared fee service"), state->taxRate);
    taxRate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *inclusive = new QCheckBox(QStringLiteral("Fee includes tax"), inputs);
    inclusive->setAccessibleName(QStringLiteral("Fee includes tax"));
    inclusive->setChecked(state->taxInclusive);
    inputs->add(inclusive);
    QLabel *serviceNote = inputs->note(QStringLiteral("The selected service controls tax. It must have negotiated "
                                                      "pricing, zero minimum and no ingredient/commission rules."));
    auto *available = new QCheckBox(QStringLiteral("Available for new enrollments"), inputs);
    available->setAccessibleName(QStringLiteral("Available for new enrollments"));
    available->setChecked(state->active);
    inputs->add(available);

    const auto showTax = [inputs, state, taxRate, inclusive, serviceNote] {
        inputs->setShown(taxRate, state->showsTaxInputs());
        inclusive->setVisible(state->showsTaxInputs());
        serviceNote->setVisible(!state->showsTaxInputs());
    };
    showTax();
    connect(branch, &QComboBox::activated, inputs, [state, branch] { state->branch = chosenId(branch); });
    connect(name, &QLineEdit::textEdited, inputs, [state](const QString &text) { state->name = text; });
    connect(days, &QLineEdit::textEdited, inputs, [state](const QString &text) { state->days = text; });
    connect(visits, &QLineEdit::textEdited, inputs, [state](const QString &text) { state->visits = text; });
    connect(price, &QLineEdit::textEdited, inputs, [state](const QString &text) { state->price = text; });
    connect(taxRate, &QLineEdit::textEdited, inputs, [state](const QString &text) { state->taxRate = text; });
    connect(inclusive, &QCheckBox::toggled, inputs, [state](bool on) { state->taxInclusive = on; });
    connect(available, &QCheckBox::toggled, inputs, [state](bool on) { state->active = on; });
    connect(service, &QComboBox::activated, inputs, [state, service, showTax] {
        state->service = service->currentData().toString();
        showTax();
    });
    (editing ? name : static_cast<QWidget *>(branch))->setFocus();

    MembershipForm form;
    form.title = editing ? QStringLiteral("Update future membership terms") : QStringLiteral("Create membership offer");
    form.path = membership_requests::offersPath();
    form.put = editing;
    form.inputs = inputs;
    form.lockInputs = [inputs, branch, editing](bool locked) {
        inputs->lock(locked);
        branch->setEnabled(!locked && !editing);  // the branch of an offer is chosen once
    };
    form.payloadBuilder = [state, id] { return state->body(id); };
    QCoro::Task<bool> running = runMembershipForm(this, m_desk, std::move(form));
    co_await std::move(running);
}

QCoro::Task<> MembershipDeskPage::statement(Json enrollment)
{
    const QPointer<MembershipDeskPage> self(this);
    QCoro::Task<std::optional<QByteArray>> fetching = m_desk->statement(enrollment);
    const std::optional<QByteArray> pdf = co_await std::move(fetching);
    if (!self || !pdf)
        co_return;
    try {
        QCoro::Task<bool> printing = printDeskDocument(this, *pdf, membership_requests::statementName(enrollment));
        co_await std::move(printing);
    } catch (...) {
        if (self)
            m_desk->showError(m_desk->describe()(std::current_exception()));
    }
}

QCoro::Task<> MembershipDeskPage::status(Json enrollment, QString newStatus)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("cancelled"), QStringLiteral("Cancel unpaid enrollment")},
        {QStringLiteral("suspended"), QStringLiteral("Suspend access")},
        {QStringLiteral("active"), QStringLiteral("Resume within original dates")},
    };
    auto *inputs = new FormInputs();
    inputs->note(membership_cards::termTitle(enrollment));
    inputs->note(QStringLiteral("Suspension does not extend expiry or create a refund. Paid fee adjustments use the "
                                "reviewed refund policy."));
    QLineEdit *reason = inputs->line(QStringLiteral("Reason"));
    reason->setFocus();
    const QString operationId = newClientId();
    MembershipForm form;
    form.title = titles.value(newStatus);
    form.path = membership_requests::statePath(json::textAt(enrollment, "id"));
    form.inputs = inputs;
    form.lockInputs = [inputs](bool locked) { inputs->lock(locked); };
    form.payloadBuilder = [operationId, enrollment, newStatus, reason] {
        if (reason->text().trimmed().isEmpty())
            throw AppError(QStringLiteral("Enter a reason."));
        return membership_requests::statusChange(operationId, enrollment, newStatus, reason->text());
    };
    QCoro::Task<bool> running = runMembershipForm(this, m_desk, std::move(form));
    co_await std::move(running);
}

QCoro::Task<> MembershipDeskPage::freezeTerm(Json enrollment, bool resume)
{
    const QString clientId = newClientId();
    const auto reload = [desk = QPointer<MembershipDesk>(m_desk)]() -> QCoro::Task<> {
        if (desk) {
            QCoro::Task<> loading = desk->load();
            co_await std::move(loading);
        }
    };
    QCoro::Task<bool> running =
        resume ? runDeskActionForm(
                     this, m_desk, reload, {ActionField::text(QStringLiteral("reason"), QStringLiteral("Approval reason"))},
                     membership_requests::resumePath(json::textAt(enrollment, "active_freeze")),
                     [enrollment, clientId](const Json &values) {
                         return membership_requests::resumeFreeze(values, enrollment, clientId);
                     },
                     QStringLiteral("Resume membership early"),
                     QStringLiteral("Unused frozen days are removed from the expiry extension. The original freeze "
                                    "remains in history."))
               : runDeskActionForm(
                     this, m_desk, reload,
                     {ActionField::number(QStringLiteral("days"), QStringLiteral("Freeze days (1–90)"), Json("7")),
                      ActionField::text(QStringLiteral("reason"), QStringLiteral("Approval reason"))},
                     membership_requests::freezePath(json::textAt(enrollment, "id")),
                     [enrollment, clientId](const Json &values) {
                         return membership_requests::freeze(values, enrollment, clientId);
                     },
                     QStringLiteral("Approve membership freeze"),
                     QStringLiteral("Starts today and extends expiry by the approved frozen days. Open visits and "
                                    "class bookings during the freeze must be resolved first."));
    co_await std::move(running);
}

QCoro::Task<> MembershipDeskPage::checkin(Json enrollment)
{
    auto *inputs = new FormInputs();
    inputs->note(membership_cards::termTitle(enrollment));
    inputs->note(QStringLiteral("The server checks payment, validity dates, visit allowance and existing open visits. "
                                "One counted visit is recorded on confirmation."));
    const QString entryId = newClientId();
    MembershipForm form;
    form.title = QStringLiteral("Record member check-in");
    form.path = membership_requests::attendancePath();
    form.inputs = inputs;
    form.lockInputs = [inputs](bool locked) { inputs->lock(locked); };
    form.payloadBuilder = [entryId, enrollment] { return membership_requests::checkIn(entryId, enrollment); };
    QCoro::Task<bool> running = runMembershipForm(this, m_desk, std::move(form));
    co_await std::move(running);
}

QCoro::Task<> MembershipDeskPage::visitAction(Json entry, bool correction)
{
    auto *inputs = new FormInputs();
    inputs->note(json::textAt(entry, "customer_name"));
    QLineEdit *reason = nullptr;
    if (correction) {
        inputs->note(QStringLiteral("Use only for an incorrect check-in. The original record stays visible and the "
                                    "visit allowance is restored."));
        reason = inputs->line(QStringLiteral("Correction reason"));
        reason->setFocus();
    } else {
        inputs->note(QStringLiteral("Checkout closes this visit. It does not deduct another visit."));
    }
    const QString operationId = newClientId();
    MembershipForm form;
    form.title = correction ? QStringLiteral("Correct an attendance entry") : QStringLiteral("Record member checkout");
    form.path = membership_requests::visitPath(json::textAt(entry, "id"),
                                               correction ? QStringLiteral("void") : QStringLiteral("checkout"));
    form.inputs = inputs;
    form.lockInputs = [inputs](bool locked) { inputs->lock(locked); };
    form.payloadBuilder = [operationId, entry, reason] {
        if (!reason)
            return membership_requests::visitAction(operationId, entry, QString());
        if (reason->text().trimmed().isEmpty())
            throw AppError(QStringLiteral("Enter the correction reason."));
        return membership_requests::visitAction(operationId, entry, reason->text());
    };
    QCoro::Task<bool> running = runMembershipForm(this, m_desk, std::move(form));
    co_await std::move(running);
}
