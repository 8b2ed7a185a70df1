/*
 * Collects a new customer quotation and lets a caller await whether it was created. Input handlers
 * pass edits to the shared QuotationCreateForm, which holds the draft; redrawForm() brings
 * loading, locking and date state back to the widgets, while rebuildLines() makes the line cards
 * anew after an addition, a removal or the first load. The constructor builds the widgets,
 * registers the callbacks and draws once before it calls load(). runQuotationCreate() is the way
 * in, and an installed answerer can reply in place of the dialog.
 */
#include "gui/service/quotation_create_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "base/util/clock.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/labelled.h"
#include "gui/kit/limited_text_edit.h"
#include "gui/records/date_pickers.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/kit/test_seam.h"

namespace quotation_create_seam {
namespace {
// Tested as a bool by runQuotationCreate(): while it holds an answerer, no dialog is built.
TestSeam<Answerer> g_seam;
}
void setAnswerer(Answerer answerer)
{
    g_seam.set(std::move(answerer));
}
}  // namespace quotation_create_seam

namespace {

// Falls back to the plain name when display_name is empty: a product with display_name "" and name
// "Cable" is listed as "Cable".
QString productLabel(const Json &product)
{
    const QString display = json::textAt(product, "display_name");
    return display.isEmpty() ? json::textAt(product, "name") : display;
}

QString customerLabel(const Json &customer)
{
    return json::textAt(customer, "name");
}

}  // namespace

QuotationCreateDialog::QuotationCreateDialog(QWidget *context, std::shared_ptr<Api> api, BranchAccess access,
                                             Session *session)
    : DeskWriteDialog(context, QStringLiteral("Create customer quotation"), nullptr, 560)
{
    setObjectName(QStringLiteral("quotation-create"));
    // The callback holds a bare this, so it must not run after the dialog is destroyed; the
    // destructor closes the form for that.
    m_form = QuotationCreateForm::open(
        std::move(api), std::move(access), [this] { redraw(); }, session);
    m_progress = new QProgressBar(this);
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Loading"));
    fields()->addWidget(m_progress);
    addText(QString::fromUtf8(QuotationCreateForm::ExplanationText));
    m_branch = new QComboBox(this);
    addLabelled(fields(), QStringLiteral("Branch"), m_branch);
    addLockable(m_branch);
    // activated is emitted for a choice by the user only, so filling the box and resetting its
    // index in redrawForm() do not reach chooseBranch().
    connect(m_branch, &QComboBox::activated, this,
            [this](int index) { m_form->chooseBranch(m_branch->itemData(index).toString()); });
    // Filled once the customers have loaded.
    m_customer = new SearchableRecordPicker(QStringLiteral("Customer"), std::nullopt, CompactList(), &customerLabel,
                                            [this](const QString &id) {
                                                // Runs on a later pick, so it reads m_customer
                                                // through this; the pointer is not yet assigned when
                                                // the lambda is made.
                                                m_form->chooseCustomer(id);
                                                m_customer->setValue(id);
                                            },
                                            this);
    m_customer->setTexts(RecordPickerTexts::customers());
    fields()->addWidget(m_customer);
    addLockable(m_customer);
    m_date = new QPushButton(this);
    m_date->setProperty(ThemeRole::ButtonVariant, "text");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
    // could then press this one.
    m_date->setAutoDefault(false);
    fields()->addWidget(m_date, 0, Qt::AlignLeft);
    addLockable(m_date);
    connect(m_date, &QPushButton::clicked, this, [this] { chooseDate(); });
    m_linesBox = new QWidget(this);
    auto *linesColumn = new QVBoxLayout(m_linesBox);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    fields()->addWidget(m_linesBox);
    // Not given to addLockable() like the other inputs: redrawForm() enables it by canAddLine()
    // instead.
    m_add = new QPushButton(QStringLiteral("Add item"), this);
    m_add->setAccessibleName(QStringLiteral("Add item"));
    m_add->setProperty(ThemeRole::ButtonVariant, "text");
    m_add->setAutoDefault(false);
    fields()->addWidget(m_add, 0, Qt::AlignLeft);
    // The form changes first because rebuildLines() makes its cards from lines(); redraw() then
    // sets the enabled state of the new inputs.
    connect(m_add, &QPushButton::clicked, this, [this] {
        m_form->addLine();
        rebuildLines();
        redraw();
    });
    m_terms = new LimitedTextEdit(2000, 3, this);
    addLabelled(fields(), QStringLiteral("Terms / delivery notes"), m_terms);
    addLockable(m_terms);
    connect(m_terms, &QPlainTextEdit::textChanged, this,
            [this] { m_form->setTerms(m_terms->toPlainText()); });

    bindWrite(m_form->write());
    setSubmit([this] { return m_form->save(); });
    // Depends on loading alone: an unfinished draft does not make this false.
    setCanSubmit([this] { return !m_form->loading(); });
    // Registered only now because redrawForm() uses the progress bar, pickers and buttons without
    // null checks.
    setOnRedraw([this] { redrawForm(); });
    // The starting lines and state are drawn before load(), so a redraw caused by loading already
    // finds cards to update.
    rebuildLines();
    redraw();
    m_form->load();
}

// form() hands out the shared pointer, so the form can outlive the dialog; it is closed here
// rather than left to its last owner.
QuotationCreateDialog::~QuotationCreateDialog()
{
    m_form->close();
}

// Can run many times, so it must be repeatable: the choices are filled once, and afterwards only
// enabled states, visibility and the date text are set, which leaves typed line text alone.
void QuotationCreateDialog::redrawForm()
{
    m_progress->setVisible(m_form->loading());
    // The first redraw with loading finished fills the choices. Without m_filled the next redraw
    // would append the branches again, so two branches would show as four entries.
    if (!m_filled && !m_form->loading()) {
        m_filled = true;
        for (const Json &branch : m_form->branches())
            m_branch->addItem(json::textAt(branch, "name"), json::textAt(branch, "id"));
        m_customer->setRecords(m_form->customers());
        // QComboBox selects the first item added to an empty box by itself. Going back to -1
        // avoids showing a branch that the form was never told about.
        m_branch->setCurrentIndex(-1);
        // The line pickers made in the constructor took products() before loading ended; new cards
        // receive the loaded products.
        rebuildLines();
    }
    const QString date =
        QStringLiteral("Valid through: ") + m_form->validThrough().date().toString(Qt::ISODate);
    m_date->setText(date);
    m_date->setAccessibleName(date);
    m_add->setEnabled(m_form->canAddLine());
    // as_const keeps the loop from detaching the implicitly shared list.
    for (const LineInputs &inputs : std::as_const(m_lines)) {
        inputs.product->setEnabled(!m_form->locked());
        inputs.quantity->setEnabled(!m_form->locked());
        inputs.price->setEnabled(!m_form->locked());
        // Null when the quotation has a single line, see rebuildLines().
        if (inputs.remove)
            inputs.remove->setEnabled(m_form->canRemoveLines());
    }
}

void QuotationCreateDialog::rebuildLines()
{
    // Direct children only: a recursive search would also return the inputs inside each card,
    // which the card deletes itself, and they would be deleted twice.
    qDeleteAll(m_linesBox->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // The stored pointers refer to the widgets just deleted.
    m_lines.clear();
    auto *column = static_cast<QVBoxLayout *>(m_linesBox->layout());
    const QList<QuotationCreateForm::Line> &lines = m_form->lines();
    for (int index = 0; index < lines.size(); ++index) {
        const QuotationCreateForm::Line &line = lines.at(index);
        auto *card = new QFrame(m_linesBox);
        setThemeRole(card, ThemeRole::Card);
        auto *lineColumn = new QVBoxLayout(card);
        LineInputs inputs;
        inputs.product = new SearchableRecordPicker(QStringLiteral("Product / service"), line.product,
                                                    m_form->products(), &productLabel, {}, card);
        lineColumn->addWidget(inputs.product);
        inputs.product->setOnChanged([this, index](const QString &id) {
            // Must come first: the unit price shown below is read from the line after the form has
            // taken the product.
            m_form->chooseProduct(index, id);
            // The line shows the product with its selling price in place of whatever was typed.
            const LineInputs &shown = m_lines.at(index);
            shown.product->setValue(id);
            shown.price->setText(m_form->lines().at(index).unitPrice);
            redraw();
        });
        inputs.quantity = new QLineEdit(line.quantity, card);
        inputs.quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        addLabelled(lineColumn, QStringLiteral("Base quantity"), inputs.quantity);
        connect(inputs.quantity, &QLineEdit::textEdited, this,
                [this, index](const QString &text) { m_form->setQuantity(index, text); });
        inputs.price = new QLineEdit(line.unitPrice, card);
        inputs.price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        addLabelled(lineColumn, QStringLiteral("Quoted unit price (approved bounds apply)"), inputs.price);
        // textEdited reports typing only, unlike textChanged, so the setText() after a product
        // choice is not sent back to the form as a user's price.
        connect(inputs.price, &QLineEdit::textEdited, this,
                [this, index](const QString &text) { m_form->setUnitPrice(index, text); });
        // The last remaining line gets no remove button, so a quotation cannot be emptied from
        // here and remove stays null.
        if (lines.size() > 1) {
            inputs.remove = new QPushButton(QStringLiteral("Remove item"), card);
            inputs.remove->setAccessibleName(QStringLiteral("Remove item"));
            inputs.remove->setProperty(ThemeRole::ButtonVariant, "text");
            inputs.remove->setAutoDefault(false);
            lineColumn->addWidget(inputs.remove, 0, Qt::AlignLeft);
            connect(inputs.remove, &QPushButton::clicked, this, [this, index] {
                m_form->removeLine(index);
                rebuildLines();
                redraw();
            });
        }
        column->addWidget(card);
        m_lines.append(inputs);
    }
}

// Lets the user pick the validity date between firstDate() and lastDate(), both worked out from
// today's local date. Cancelling the picker keeps the present date, and a locked form does not
// open it at all.
QCoro::Task<> QuotationCreateDialog::chooseDate()
{
    if (m_form->locked())
        co_return;
    // The dialog may be destroyed while the picker is open; self turns null then, and members must
    // not be touched after the await.
    const QPointer<QuotationCreateDialog> self(this);
    const QDate today = Clock::instance().now().toLocalTime().date();
    QCoro::Task<std::optional<QDate>> picking =
        pickDate(this, QuotationCreateForm::firstDate(today), QuotationCreateForm::lastDate(today),
                 m_form->validThrough().date());
    const std::optional<QDate> day = co_await std::move(picking);
    if (!self || !day)
        co_return;
    m_form->chooseDate(*day);
    redraw();
}

QCoro::Task<bool> runQuotationCreate(QWidget *context, std::shared_ptr<Api> api, BranchAccess access,
                                     Session *session)
{
    // Asked before anything is moved from, so the answerer sees the access value as the caller
    // passed it.
    if (quotation_create_seam::g_seam)
        co_return quotation_create_seam::g_seam(access);
    auto *dialog = new QuotationCreateDialog(context, std::move(api), std::move(access), session);
    // The dialog deletes itself once closed, so after the await only the integer result is used,
    // not the pointer. Any result other than Accepted gives false.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> running = dialog->run();
    co_return co_await std::move(running) == QDialog::Accepted;
}
