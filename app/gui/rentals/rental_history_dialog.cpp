/*
 * Shows the changes of one agreement, page by page, in a closable dialog. A RentalHistoryList
 * loads the entries, and each change signal redraws the cards; show runs the dialog, starts the
 * first load and deletes the dialog at the end.
 */
#include "gui/rentals/rental_history_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "base/rentals/rental_history.h"
#include "base/util/describe.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"

RentalHistoryDialog::RentalHistoryDialog(QWidget *page, Session *session, std::shared_ptr<Api> api, Json agreement,
                                         DescribeFunction describe)
    : SheetDialog(page)
{
    const QString title = QStringLiteral("Agreement changes · ") + json::textAt(agreement, "reference");
    setWindowTitle(title);
    setAccessibleName(title);
    setClosesOnOutsideTap(true);
    resize(620, 480);
    // The list is a child of the dialog, so it goes away with it.
    m_history = new RentalHistoryList(session, std::move(api), std::move(agreement), std::move(describe), this);
    auto *column = new QVBoxLayout(this);
    m_view = new DeskListView(this);
    m_view->loadMoreButton()->setText(QStringLiteral("Load older changes"));
    m_view->loadMoreButton()->setAccessibleName(QStringLiteral("Load older changes"));
    column->addWidget(m_view, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setAccessibleName(close->text());
    connect(close, &QPushButton::clicked, this, [this] { finish(QDialog::Rejected); });
    column->addWidget(buttons);
    connect(m_history, &RentalHistoryList::changed, this, [this] { redraw(); });
    connect(m_view, &DeskListView::loadMoreRequested, this, [this] { m_history->load(true); });
    // The load starts only in show, so the view is marked busy until the first change signal
    // arrives.
    m_view->setBusy(true);
}

// Turns each entry into a card whose first text is the title and the rest its lines. If one entry
// fails, no cards are shown, only the error.
void RentalHistoryDialog::redraw()
{
    const DeskList &list = m_history->list().list();
    m_view->setBusy(list.busy());
    m_view->setError(list.error());
    QList<QWidget *> cards;
    try {
        for (const Json &amendment : list.records()) {
            const QStringList lines = rental_history::entryCard(amendment);
            auto *card = new DeskCard(lines.first());
            for (qsizetype i = 1; i < lines.size(); ++i)
                card->addLine(lines.at(i));
            cards.append(card);
        }
    } catch (...) {
        // The cards have no parent yet and must be freed here. The error set next replaces the
        // list's own.
        qDeleteAll(cards);
        cards.clear();
        m_view->setError(describe(std::current_exception()));
    }
    m_view->setCards(cards);
    m_view->setLoadMore(list.next().has_value(), !list.busy());
}

QCoro::Task<> RentalHistoryDialog::show()
{
    const QPointer<RentalHistoryDialog> self(this);
    // The first page is asked for right after the dialog's first frame.
    QTimer::singleShot(0, m_history, [history = m_history] { history->load(); });
    QCoro::Task<int> showing = run();
    co_await std::move(showing);
    // The guard covers a dialog destroyed along with its page while this coroutine was waiting.
    if (self)
        deleteLater();
}
