/*
 * Asks how much of the held security pays a returned hire's bill and hands that amount back to the
 * caller. ask() shows the dialog and waits; the button or Enter in the field runs openCheckout,
 * which lets the settlement figures judge the text and closes the dialog only when they accept it.
 * The amount travels from there to ask() in m_accepted, and ask() also disposes of the dialog.
 */
#include "gui/rentals/rental_settle_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"

RentalSettleDialog::RentalSettleDialog(QWidget *page, rental_settlement::SettleFigures figures)
    : SheetDialog(page), m_figures(std::move(figures))
{
    const QString title = QStringLiteral("Settle returned hire");
    setWindowTitle(title);
    setAccessibleName(title);
    setClosesOnOutsideTap(true);
    auto *column = new QVBoxLayout(this);
    auto *summary = new QLabel(m_figures.summary, this);
    // Plain text keeps characters such as < in the summary from being read as markup.
    summary->setTextFormat(Qt::PlainText);
    summary->setAccessibleName(m_figures.summary);
    column->addWidget(summary);

    const QString label = QStringLiteral("Security to apply to this bill");
    auto *caption = new QLabel(label, this);
    m_security = new QLineEdit(m_figures.start(), this);
    m_security->setAccessibleName(label);
    m_security->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    caption->setBuddy(m_security);
    column->addWidget(caption);
    column->addWidget(m_security);

    const QString note = QStringLiteral("The remaining bill is collected through Checkout. Unspent security is refunded separately.");
    auto *noteLabel = new QLabel(note, this);
    noteLabel->setWordWrap(true);
    noteLabel->setAccessibleName(note);
    column->addWidget(noteLabel);

    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(page).scheme.error.name()));
    m_error->hide();
    column->addWidget(m_error);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setAccessibleName(close->text());
    close->setProperty(ThemeRole::ButtonVariant, "text");
    m_checkout = buttons->addButton(QStringLiteral("Open checkout"), QDialogButtonBox::AcceptRole);
    m_checkout->setAccessibleName(m_checkout->text());
    m_checkout->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] { finish(QDialog::Rejected); });
    connect(m_checkout, &QPushButton::clicked, this, [this] { openCheckout(); });
    connect(m_security, &QLineEdit::returnPressed, this, [this] { openCheckout(); });
    column->addWidget(buttons);
    // The proposed amount is selected, so typing replaces it and Enter takes it as it is.
    m_security->setFocus();
    m_security->selectAll();
}

void RentalSettleDialog::openCheckout()
{
    // Each attempt overwrites m_accepted, so a refused text leaves it empty and the dialog open.
    m_accepted = m_figures.accept(m_security->text().trimmed());
    if (m_accepted) {
        finish(QDialog::Accepted);
        return;
    }
    m_error->setText(rental_settlement::SettleRefusal);
    m_error->setAccessibleName(rental_settlement::SettleRefusal);
    m_error->show();
}

QCoro::Task<std::optional<Decimal>> RentalSettleDialog::ask()
{
    const QPointer<RentalSettleDialog> self(this);
    QCoro::Task<int> showing = run();
    const int result = co_await std::move(showing);
    // The dialog may have been destroyed while it was showing; then no member may be read, and the
    // caller gets the same answer as for a closed dialog.
    if (!self)
        co_return std::nullopt;
    // The amount is copied out before the dialog is given up. deleteLater waits for the event
    // loop, as this coroutine may be resumed from within one of the dialog's own signals.
    const std::optional<Decimal> accepted = result == QDialog::Accepted ? m_accepted : std::nullopt;
    deleteLater();
    co_return accepted;
}
