/*
 * Lays out the catalogue studio page and starts the item actions. The page keeps little state of
 * its own: m_studio signals changed, showStudio() copies its state into the header, text lines and
 * card list, and makeCard() builds a card for a row of m_shown. A button click starts a coroutine,
 * which hands its work to m_studio->run(). Requests and dialogs suspend these coroutines, and the
 * page can be destroyed meanwhile, so they hold it through a QPointer and test that before
 * touching the page again.
 */
#include "gui/catalogue/catalogue_studio_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/catalogue/catalogue_photos.h"
#include "base/catalogue/catalogue_set_up.h"
#include "base/net/api.h"
#include "base/records/record_format.h"
#include "gui/catalogue/add_service_dialog.h"
#include "gui/catalogue/catalogue_details_dialog.h"
#include "gui/catalogue/catalogue_dialog_parts.h"
#include "gui/catalogue/catalogue_fields_dialog.h"
#include "gui/catalogue/catalogue_studio_services.h"
#include "gui/catalogue/catalogue_thumbnail.h"
#include "gui/catalogue/consumables_dialog.h"
#include "gui/catalogue/photographs_dialog.h"
#include "gui/catalogue/selling_units_dialog.h"
#include "gui/kit/virtual_card_list.h"
#include "gui/records/dialog_parts.h"
#include "gui/records/record_search_bar.h"
#include "print/fonts/icon_font.h"

namespace {

constexpr int ThumbnailSize = 44;
// Given for every row, whatever the arguments of the height callback, so no height is computed
// from an item's text.
constexpr int CardHeightEstimate = 104;

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// out a new action. The return after it serves only a value outside the listed ones.
char32_t glyphOf(CatalogueStudio::ItemAction action)
{
    switch (action) {
    case CatalogueStudio::ItemAction::Specifications: return catalogue_parts::Checklist;
    case CatalogueStudio::ItemAction::UploadPhoto: return catalogue_parts::AddPhoto;
    case CatalogueStudio::ItemAction::ManagePhotos: return catalogue_parts::PhotoLibrary;
    case CatalogueStudio::ItemAction::Batches: return catalogue_parts::Layers;
    case CatalogueStudio::ItemAction::SellingUnits: return catalogue_parts::Ruler;
    case CatalogueStudio::ItemAction::Consumables: return catalogue_parts::Flask;
    }
    return catalogue_parts::Checklist;
}

// Falls back to "name" only when "display_name" is null. An empty display name is not null, so it
// is used as it stands and gives a blank title.
QString itemTitle(const Json &item)
{
    const Json &display = json::at(item, "display_name");
    return recordTextForm(display.is_null() ? json::at(item, "name") : display);
}

}  // namespace

QString CatalogueStudioPage::actionText(CatalogueStudio::ItemAction action)
{
    switch (action) {
    case CatalogueStudio::ItemAction::Specifications: return QStringLiteral("Product or service specifications");
    case CatalogueStudio::ItemAction::UploadPhoto: return QStringLiteral("Upload photograph");
    case CatalogueStudio::ItemAction::ManagePhotos: return QStringLiteral("Manage photographs");
    case CatalogueStudio::ItemAction::Batches: return QStringLiteral("Batches and stock losses");
    case CatalogueStudio::ItemAction::SellingUnits: return QStringLiteral("Pack and measured selling units");
    case CatalogueStudio::ItemAction::Consumables: return QStringLiteral("Consumed materials");
    }
    return QString();
}

// The studio is a child of the page and is destroyed with it, so the raw pointer stays valid for
// the page's whole life.
CatalogueStudioPage::CatalogueStudioPage(const PageContext &context, QWidget *parent)
    : QWidget(parent),
      m_context(context),
      m_studio(new CatalogueStudio({context.api, context.session, context.describe, context.refreshSession}, this))
{
    setObjectName(QStringLiteral("catalogueStudioPage"));
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Catalogue studio"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(24);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAccessibleName(title->text());
    header->addWidget(title, 1);
    m_addService = new QPushButton(IconFont::icon(catalogue_parts::Add, palette().color(QPalette::ButtonText)),
                                   QStringLiteral("Add service"), this);
    m_addService->setAccessibleName(m_addService->text());
    connect(m_addService, &QPushButton::clicked, this, [this] { createService(); });
    header->addWidget(m_addService);
    m_fields = catalogue_parts::iconButton(catalogue_parts::Tune, QStringLiteral("Define catalogue fields"), QString(), this);
    connect(m_fields, &QToolButton::clicked, this, [this] { manageFields(); });
    header->addWidget(m_fields);
    // Both texts are passed empty here, so the accessible name is set separately on the next line.
    m_refresh = catalogue_parts::iconButton(catalogue_parts::Refresh, QString(), QString(), this);
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_studio->load(); });
    header->addWidget(m_refresh);
    layout->addLayout(header);
    auto *search = new RecordSearchBar(QStringLiteral("Search catalogue by name, SKU, barcode or size"),
                                       [this](const QString &text) { m_studio->setSearchText(text); }, this);
    layout->addWidget(search);
    // Giving the page focus puts the cursor in the search field.
    setFocusProxy(search->field());
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("countLine"));
    layout->addWidget(m_count);
    m_error = dialog_parts::errorLine(this, QStringLiteral("studioError"));
    layout->addWidget(m_error);
    m_hint = new QLabel(QString::fromLatin1(CatalogueStudio::OwnerHint), this);
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    m_progress = new QProgressBar(this);
    // Equal minimum and maximum make Qt draw a moving busy bar instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setMaximumHeight(4);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Working"));
    layout->addWidget(m_progress);
    m_list = new VirtualCardList(this);
    m_list->setAccessibleName(QStringLiteral("Catalogue items"));
    layout->addWidget(m_list, 1);
    // These last steps depend on their order. showStudio() uses every widget made above, so it can
    // run only now, and the signal is connected before load() so that no change made by loading is
    // missed.
    connect(m_studio, &CatalogueStudio::changed, this, &CatalogueStudioPage::showStudio);
    showStudio();
    m_studio->load();
}

// Runs once from the constructor and then on every change of the studio. The header and text lines
// are set anew each time, while the cards are touched only when something they depend on differs
// from what was last shown.
void CatalogueStudioPage::showStudio()
{
    const bool busy = m_studio->busy();
    m_addService->setVisible(m_studio->offersAddService());
    m_fields->setVisible(m_studio->offersCatalogueFields());
    m_addService->setEnabled(!busy);
    m_fields->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    m_count->setText(m_studio->countLine());
    dialog_parts::showError(m_error, m_studio->errorText());
    m_hint->setVisible(m_studio->showsOwnerHint());
    m_progress->setVisible(busy);
    const RecordSelection &shown = m_studio->shownItems();
    // m_shown is replaced before setRows() because makeCard() reads its row from it. The busy flag
    // and modules are recorded here too; otherwise the next call would find them changed and build
    // the same cards again.
    if (!shown.sameAs(m_shown)) {
        m_shown = shown;
        m_shownBusy = busy;
        m_shownModules = m_studio->modules();
        m_list->setRows(int(m_shown.size()), [this](int row) { return makeCard(row); },
                        [](int, int) { return CardHeightEstimate; });
    } else if (busy != m_shownBusy || m_shownModules != m_studio->modules()) {
        // With the items unchanged, cards still depend on the busy flag, which enables their
        // buttons, and on the modules, which affect the actions offered. For example, when busy
        // goes from false to true over the same items, the rows stay and the cards are rebuilt
        // with disabled buttons.
        m_shownBusy = busy;
        m_shownModules = m_studio->modules();
        m_list->rebuildCards();
    }
}

// The card is returned without a parent, so the caller takes it over; everything inside is a child
// of the card and goes with it. The row must be a valid index into m_shown.
QWidget *CatalogueStudioPage::makeCard(int row)
{
    const Json item = m_shown.at(row).json();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("catalogueItemCard"));
    card->setFrameShape(QFrame::StyledPanel);
    auto *columns = new QHBoxLayout(card);
    columns->addWidget(new CatalogueThumbnail(item, ThumbnailSize, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    const QString name = itemTitle(item);
    auto *title = new QLabel(name, card);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    texts->addWidget(new QLabel((CatalogueStudio::isService(item) ? QStringLiteral("Service") : QStringLiteral("Stock product"))
                                    + QStringLiteral(" · ") + recordTextForm(json::at(item, "selling_price")),
                                card));
    auto *buttons = new QHBoxLayout;
    // True once the batch desk has set its function. It is read for each card, so cards built
    // before that moment lack the action until they are rebuilt.
    const bool batchStock = static_cast<bool>(catalogueStudioServices().showBatchStock);
    for (const CatalogueStudio::ItemAction action : m_studio->actionsFor(item, batchStock)) {
        QToolButton *button = catalogue_parts::iconButton(glyphOf(action), actionText(action), name, card);
        button->setEnabled(!m_studio->busy());
        // The action and the item are captured by value, so a click works on the record this card
        // shows, even if m_shown has been replaced since.
        connect(button, &QToolButton::clicked, this, [this, action, item] { startAction(action, item); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    texts->addLayout(buttons);
    columns->addLayout(texts, 1);
    return card;
}

// Unlike the other actions, this one opens its dialog before calling run(), so it has to turn away
// a busy studio itself.
QCoro::Task<> CatalogueStudioPage::createService()
{
    if (m_studio->busy())
        co_return;
    const QPointer<CatalogueStudioPage> self(this);
    QCoro::Task<std::optional<Json>> asking = AddServiceDialog::ask(this);
    const std::optional<Json> body = co_await std::move(asking);
    // Stops when the page is gone or the dialog gave no body; in both cases nothing is sent.
    if (!self || !body)
        co_return;
    const std::shared_ptr<Api> api = m_studio->api();
    const Json service = *body;
    // The work captures only the connection and the body, so it needs nothing from the page.
    QCoro::Task<> running = m_studio->run([api, service] { return catalogue_set_up::createService(api, service); });
    co_await std::move(running);
}

// The dialog runs inside run(), so the whole time it is open counts as one piece of work. The page
// is tested when the work starts, before the connection is read through it.
QCoro::Task<> CatalogueStudioPage::manageFields()
{
    const QPointer<CatalogueStudioPage> self(this);
    QCoro::Task<> running = m_studio->run([self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        QCoro::Task<> managing = manageCatalogueFields(self, self->m_studio->api(), self->m_studio->describe());
        co_await std::move(managing);
    });
    co_await std::move(running);
}

// The switch only chooses the work; nothing happens until run() receives it at the end. The item
// is taken by value because the coroutine can outlive the caller's copy.
QCoro::Task<> CatalogueStudioPage::startAction(CatalogueStudio::ItemAction action, Json item)
{
    const QPointer<CatalogueStudioPage> self(this);
    const std::shared_ptr<Api> api = m_studio->api();
    const DescribeFunction describe = m_studio->describe();
    std::function<QCoro::Task<>()> work;
    switch (action) {
    case CatalogueStudio::ItemAction::Specifications:
        // Captures belong to the closure, not to the coroutine's frame, so code added after a
        // co_await may read them only while the closure still exists. The same holds for the other
        // cases.
        work = [self, api, item, describe]() -> QCoro::Task<> {
            if (!self)
                co_return;
            QCoro::Task<> showing = CatalogueDetailsDialog::show(self, api, item, describe);
            co_await std::move(showing);
        };
        break;
    case CatalogueStudio::ItemAction::UploadPhoto:
        work = [self, api, item]() -> QCoro::Task<> {
            if (!self)
                co_return;
            QCoro::Task<> uploading = uploadPhotograph(self, api, item);
            co_await std::move(uploading);
        };
        break;
    case CatalogueStudio::ItemAction::ManagePhotos:
        // This case and the last two go through members of the page, which fetch the connection
        // themselves, so only the page and the item are captured.
        work = [self, item]() -> QCoro::Task<> {
            if (!self)
                co_return;
            QCoro::Task<> managing = self->managePhotos(item);
            co_await std::move(managing);
        };
        break;
    case CatalogueStudio::ItemAction::Batches:
        work = [self, api, item, describe]() -> QCoro::Task<> {
            // Looked up again when the work runs. Calling an empty std::function throws, hence the
            // test; the reference stays valid because the services object is static.
            const auto &show = catalogueStudioServices().showBatchStock;
            if (!self || !show)
                co_return;
            QCoro::Task<> showing = show(self, api, item, describe);
            co_await std::move(showing);
        };
        break;
    case CatalogueStudio::ItemAction::SellingUnits:
        work = [self, item]() -> QCoro::Task<> {
            if (!self)
                co_return;
            QCoro::Task<> editing = self->sellingUnits(item);
            co_await std::move(editing);
        };
        break;
    case CatalogueStudio::ItemAction::Consumables:
        work = [self, item]() -> QCoro::Task<> {
            if (!self)
                co_return;
            QCoro::Task<> editing = self->consumables(item);
            co_await std::move(editing);
        };
        break;
    }
    QCoro::Task<> running = m_studio->run(std::move(work));
    co_await std::move(running);
}

// Reads the stored entries, picks the possible materials from the studio's items, asks for
// quantities and saves them. The page is tested after both reads, as the next step uses its studio
// or makes it the dialog's parent.
QCoro::Task<> CatalogueStudioPage::consumables(Json item)
{
    const QPointer<CatalogueStudioPage> self(this);
    const std::shared_ptr<Api> api = m_studio->api();
    const QString id = json::textAt(item, "id");
    QCoro::Task<Json> reading = api->list(catalogue_set_up::consumablesPath(id));
    const Json entries = co_await std::move(reading);
    if (!self)
        co_return;
    QCoro::Task<CompactList> sifting = catalogue_set_up::materialsOf(m_studio->items());
    const CompactList materials = co_await std::move(sifting);
    if (!self)
        co_return;
    QCoro::Task<std::optional<QHash<QString, QString>>> asking = ConsumablesDialog::ask(
        this, json::textAt(item, "name"), materials, catalogue_set_up::storedQuantities(entries));
    const std::optional<QHash<QString, QString>> quantities = co_await std::move(asking);
    // No value means nothing is saved, whereas an empty map is still an answer and goes on to the
    // save. From here only local values are used, so the page need not be tested again.
    if (!quantities)
        co_return;
    // The body is built from the same materials the dialog offered, even if the studio's items
    // changed while it was open.
    QCoro::Task<> saving = catalogue_set_up::saveConsumables(api, id, catalogue_set_up::consumablesBody(materials, *quantities));
    co_await std::move(saving);
}

// Follows the same course as consumables(): read, ask, save. The item's own unit goes to the
// dialog along with the stored rows. An empty list of rows is an answer and is saved; only a
// missing one stops here.
QCoro::Task<> CatalogueStudioPage::sellingUnits(Json item)
{
    const QPointer<CatalogueStudioPage> self(this);
    const std::shared_ptr<Api> api = m_studio->api();
    const QString id = json::textAt(item, "id");
    QCoro::Task<Json> reading = api->list(catalogue_set_up::unitsPath(id));
    const Json units = co_await std::move(reading);
    if (!self)
        co_return;
    QCoro::Task<std::optional<QList<catalogue_set_up::SellingUnitRow>>> asking = SellingUnitsDialog::ask(
        this, json::textAt(item, "name"), json::textAt(item, "unit"), catalogue_set_up::sellingUnitRows(units));
    const std::optional<QList<catalogue_set_up::SellingUnitRow>> rows = co_await std::move(asking);
    if (!rows)
        co_return;
    QCoro::Task<> saving = catalogue_set_up::saveSellingUnits(api, id, catalogue_set_up::sellingUnitsBody(*rows));
    co_await std::move(saving);
}

QCoro::Task<> CatalogueStudioPage::managePhotos(Json item)
{
    const QPointer<CatalogueStudioPage> self(this);
    QCoro::Task<Json> reading = CataloguePhotos::read(m_studio->api(), json::textAt(item, "id"));
    Json photos = co_await std::move(reading);
    if (!self)
        co_return;
    // The dialog is a child of the page, so it may be deleted with the page while it is open; the
    // QPointer then turns null. The item and photographs are moved into it and must not be read
    // afterwards.
    QPointer<PhotographsDialog> dialog = new PhotographsDialog(this, m_studio, std::move(item), std::move(photos));
    QCoro::Task<int> running = dialog->run();
    co_await std::move(running);
    // Still there after closing, the dialog is released now rather than kept until the page goes.
    // deleteLater() waits for the event loop, so a dialog signal still being handled can finish
    // first.
    if (dialog)
        dialog->deleteLater();
}
