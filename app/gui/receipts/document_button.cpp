/*
 * Lets the user download a stock sheet for one branch or for all of them. A press runs fetch,
 * which loads the branches, awaits the choice made in StockSheetDialog, downloads the sheet for it
 * and passes the bytes on for sharing. The empty string stands for all branches throughout, and an
 * empty optional means that the dialog was not accepted. The button can be destroyed during any of
 * these waits, so fetch checks self after each one before it goes on.
 */
#include "gui/receipts/document_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "base/receipts/stock_documents.h"
#include "base/util/document_download.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/document_output.h"
#include "gui/kit/labelled.h"
#include "gui/kit/message_bar.h"
#include "gui/records/sheet_dialog.h"
#include "print/fonts/icon_font.h"

namespace {

// The dialog "Current stock sheet", built for one opening.
class StockSheetDialog : public SheetDialog {
public:
    StockSheetDialog(const Json &branches, const QString &preselected, QWidget *context) : SheetDialog(context)
    {
        setObjectName(QStringLiteral("stockSheetDialog"));
        setWindowTitle(QStringLiteral("Current stock sheet"));
        setAccessibleName(windowTitle());
        setClosesOnOutsideTap(true);
        auto *column = new QVBoxLayout(this);
        auto *heading = new QLabel(windowTitle(), this);
        QFont font = heading->font();
        font.setPixelSize(20);
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        column->addWidget(heading);
        m_branch = new QComboBox(this);
        m_branch->setObjectName(QStringLiteral("branch-choice"));
        m_branch->addItem(QStringLiteral("All accessible branches"), QString());
        for (const Json &branch : branches)
            m_branch->addItem(json::textAt(branch, "name"), json::textAt(branch, "id"));
        // findData gives -1 for an id that is not in the list, and qMax turns that into entry 0,
        // all branches. With one branch preselected its index is 1, since the all-branches entry
        // comes first.
        m_branch->setCurrentIndex(qMax(0, m_branch->findData(preselected)));
        addLabelled(column, QStringLiteral("Branch"), m_branch);
        auto *note = new QLabel(QStringLiteral("Uses current server records. Synchronise all tills first to include "
                                               "offline sales."),
                                this);
        note->setWordWrap(true);
        note->setTextFormat(Qt::PlainText);
        column->addWidget(note);
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setProperty(ThemeRole::ButtonVariant, QStringLiteral("text"));
        auto *generate = new QPushButton(QStringLiteral("Generate PDF"), this);
        for (QPushButton *button : {cancel, generate}) {
            button->setAccessibleName(button->text());
            // Neither button becomes the default by having the focus, so Enter does not press one
            // by accident of focus.
            button->setAutoDefault(false);
            actions->addWidget(button);
        }
        column->addLayout(actions);
        setMinimumWidth(420);
        connect(cancel, &QPushButton::clicked, this, [this] { finish(QDialog::Rejected); });
        connect(generate, &QPushButton::clicked, this, [this] { finish(QDialog::Accepted); });
        // A cleared choice means all branches.
        connect(this, &QDialog::finished, this,
                [this](int) { m_chosen = m_branch->currentIndex() < 0 ? QString() : m_branch->currentData().toString(); });
        m_branch->setFocus();
    }

    // Empty until the dialog has finished, and also when all branches were chosen, so the dialog's
    // result has to be read along with it.
    QString chosen() const { return m_chosen; }

private:
    QComboBox *m_branch = nullptr;
    QString m_chosen;
};

}  // namespace

QCoro::Task<std::optional<QString>> askStockSheetBranch(QWidget *context, Json branches, QString preselected)
{
    QPointer<QWidget> caller(context);
    if (!caller)
        co_return std::nullopt;
    auto *dialog = new StockSheetDialog(branches, preselected, caller);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on closing and may be gone when the await returns. The choice is
    // therefore copied into a string that this coroutine and the handler own together.
    auto chosen = std::make_shared<QString>();
    // Qt calls direct connections in the order they were made. The dialog's own handler was
    // connected in its constructor, so it has already stored the choice when this one reads it.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen](int) { *chosen = dialog->chosen(); });
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}

DocumentButton::DocumentButton(std::shared_ptr<Api> api, QString kind, DescribeFunction describe, QWidget *parent)
    : PdfDownloadButton(std::move(api), QStringLiteral("Download stock PDF"), "outlined", std::move(describe), parent),
      m_kind(std::move(kind))
{
    setObjectName(QStringLiteral("documentButton"));
}

QCoro::Task<> DocumentButton::fetch(QPointer<PdfDownloadButton> self)
{
    // The api and the kind are copied before the first wait, so the later steps do not reach into
    // a button that may be gone.
    const std::shared_ptr<Api> api = this->api();
    const QString kind = m_kind;
    QCoro::Task<Json> loading = api->list(QStringLiteral("/api/branches/"));
    const Json branches = co_await std::move(loading);
    if (!self)
        co_return;
    // With exactly one branch that branch is preselected; with none or several the dialog opens on
    // all branches.
    const QString preselected = branches.size() == 1 ? json::textAt(branches.front(), "id") : QString();
    QCoro::Task<std::optional<QString>> asking = askStockSheetBranch(self, branches, preselected);
    const std::optional<QString> branch = co_await std::move(asking);
    if (!self)
        co_return;
    // An empty string inside the optional is a real choice, all branches, and still downloads.
    // Only a missing value ends the press without a download.
    if (branch) {
        QCoro::Task<QByteArray> fetching = downloadDocument(api, stock_documents::stockSheetPath(kind, *branch));
        const QByteArray pdf = co_await std::move(fetching);
        if (!self)
            co_return;
        // The sheet is shared whatever its length: the platform made it. Bytes that are not a
        // PDF are not the sheet (an error page of a proxy, say).
        if (!pdf.isEmpty())
            requirePdf(pdf);
        QCoro::Task<bool> sharing = shareDocument(self, pdf, QString::fromLatin1(stock_documents::StockSheetName));
        co_await std::move(sharing);
    }
}
