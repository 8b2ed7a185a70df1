/*
 * Lets the user edit this till's receipt settings, with ReceiptSettingsState holding the values
 * and the dialog only showing them. A control's change goes to a setter of the state, and the
 * state's changed signal leads to render, which writes the state back into the controls with their
 * signals blocked. openReceiptSettings creates the dialog, begins running it, calls start to load
 * the settings and then waits for it to close. The state is closed in done and again in the
 * destructor, so its close must bear being called twice.
 */
#include "gui/receipts/receipt_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "gui/kit/spoken_text.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/dialog_ending.h"
#include "print/receipts/receipt_glyph.h"
#include "print/receipts/receipt_settings_state.h"

namespace {

constexpr int ColumnWidth = 430;

QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(parent).scheme.onSurfaceVariant.name()));
    return label;
}

// The shown text and the stored value are kept apart: the value is the item's data, which the
// state receives and select searches for. Picking "80 mm thermal", for example, passes "80" to
// setPaper, so a caption can be reworded without touching stored settings.
QComboBox *choiceBox(const QString &label, const QList<std::pair<QString, QString>> &choices,
                     QWidget *parent, QVBoxLayout *column)
{
    column->addSpacing(6);
    auto *caption = new QLabel(label, parent);
    auto *box = new QComboBox(parent);
    for (const auto &[text, value] : choices)
        box->addItem(text, value);
    box->setAccessibleName(label);
    caption->setBuddy(box);
    column->addWidget(caption);
    column->addWidget(box);
    return box;
}

// A value that is not among the choices gives index -1 and leaves the box as it is.
void select(QComboBox *box, const QString &value)
{
    const int index = box->findData(value);
    if (index >= 0 && index != box->currentIndex()) {
        // Without the blocker, showing a value from the state would send it back to the state as
        // if the user had picked it.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(index);
    }
}

// The installed printers as a list to pick from; nothing when the list is dismissed.
QCoro::Task<std::optional<PrinterInfo>> pickPrinter(QPointer<QWidget> parent, QList<PrinterInfo> printers)
{
    if (!parent)
        co_return std::nullopt;
    // Deleted only once its choice has been read.
    auto *dialog = new QInputDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Installed printers"));
    dialog->setLabelText(QStringLiteral("Installed printers"));
    dialog->setOption(QInputDialog::UseListViewForComboBoxItems);
    QStringList names;
    // Kept in the same order as printers, because the index of the chosen name is used to look up
    // the printer. A printer without a name is listed by its url.
    for (const PrinterInfo &printer : printers)
        names.append(printer.name.isEmpty() ? printer.url : printer.name);
    dialog->setComboBoxItems(names);
    dialog->setTextValue(names.first());
    // The dialog is a child of parent and is destroyed along with it, even during the wait. A null
    // guard afterwards means that there is no choice left to read.
    QPointer<QInputDialog> guard(dialog);
    QCoro::Task<int> running = runDialog(dialog);
    const int result = co_await std::move(running);
    if (!guard)
        co_return std::nullopt;
    const QString chosen = guard->textValue();
    // Needed on the accepted and the dismissed path alike, since this dialog is not set to delete
    // itself on closing.
    guard->deleteLater();
    const qsizetype index = names.indexOf(chosen);
    if (result != QDialog::Accepted || index < 0)
        co_return std::nullopt;
    co_return printers.at(index);
}

}  // namespace

// The state is a child of the dialog, so Qt deletes it only after the destructor's body has run.
ReceiptSettingsDialog::ReceiptSettingsDialog(std::shared_ptr<Api> api, QWidget *parent)
    : SheetDialog(parent), m_state(new ReceiptSettingsState(std::move(api), this))
{
    setObjectName(QStringLiteral("receiptSettingsDialog"));
    setWindowTitle(QStringLiteral("This checkout’s receipts"));
    setClosesOnOutsideTap(true);
    applyTheme(this, themeOf(parent));
    // A dialog is a window of its own and does not take the text colour from the page under it.
    setStyleSheet(styleSheet()
                  + QStringLiteral("\nQLabel, QCheckBox { color: %1; }").arg(themeOf(this).text.name(QColor::HexArgb)));
    const AppTheme theme = themeOf(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 22, 24, 18);
    outer->setSpacing(12);
    auto *heading = new QLabel(windowTitle(), this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(20);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    outer->addWidget(heading);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    // The column keeps one width whatever the length of its notes and messages, which wrap and
    // make it taller instead.
    body->setFixedWidth(ColumnWidth);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    column->addWidget(note(QStringLiteral("Settings apply only to this business on this browser or app installation."), body));
    m_paper = choiceBox(QStringLiteral("Paper size"),
                        {{QStringLiteral("58 mm thermal"), QStringLiteral("58")},
                         {QStringLiteral("80 mm thermal"), QStringLiteral("80")},
                         {QStringLiteral("A4"), QStringLiteral("a4")}},
                        body, column);
    m_action = choiceBox(QStringLiteral("After a successful sale"),
                         {{QStringLiteral("Open printing automatically"), QStringLiteral("print")},
                          {QStringLiteral("Save / download PDF automatically"), QStringLiteral("download")},
                          {QStringLiteral("Show receipt for review"), QStringLiteral("preview")}},
                         body, column);
    m_direct = new QCheckBox(QStringLiteral("Print directly to selected printer"), body);
    m_direct->setAccessibleName(m_direct->text());
    column->addSpacing(4);
    column->addWidget(m_direct);
    m_printer = new QLabel(body);
    m_printer->setAccessibleName(QStringLiteral("Selected printer"));
    QFont printerFont = m_printer->font();
    printerFont.setWeight(QFont::Medium);
    m_printer->setFont(printerFont);
    column->addWidget(m_printer);
    m_choosePrinter = new QPushButton(QStringLiteral("Choose installed printer"), body);
    m_choosePrinter->setProperty(ThemeRole::ButtonVariant, QStringLiteral("outlined"));
    column->addWidget(m_choosePrinter, 0, Qt::AlignLeft);
    // On this desktop a printer's driver is set up in the system's printer settings (CUPS).
    column->addWidget(note(QStringLiteral("Install the printer’s driver in the system’s printer settings and choose "
                                          "matching paper in its properties. Direct printing requires driver support."),
                           body));
    m_test = new QPushButton(QStringLiteral("Test print — no sale recorded"), body);
    m_test->setProperty(ThemeRole::ButtonVariant, QStringLiteral("outlined"));
    m_test->setIcon(receiptGlyphIcon(ReceiptGlyph::Printer, theme.scheme.primary));
    column->addWidget(m_test, 0, Qt::AlignLeft);
    m_message = new QLabel(body);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border-radius: 10px; padding: 10px 14px;")
                                 .arg(theme.scheme.secondaryContainer.name(), theme.scheme.onSecondaryContainer.name()));
    column->addWidget(m_message);
    column->addStretch(1);
    scroll->setWidget(body);
    // The column sits on the dialog itself, not on a panel of its own.
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    // The 12 extra pixels leave room for the vertical scroll bar beside the column, as the
    // horizontal bar is switched off.
    scroll->setMinimumWidth(ColumnWidth + 12);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setProperty(ThemeRole::ButtonVariant, QStringLiteral("text"));
    m_save = new QPushButton(QStringLiteral("Save settings"), this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    outer->addLayout(buttons);
    for (QPushButton *button : {m_choosePrinter, m_test, m_cancel, m_save}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
    }

    // Connected only after the boxes have been filled: adding the first item to an empty box
    // changes its current index, which would otherwise already write a paper size or an action to
    // the state.
    connect(m_paper, &QComboBox::currentIndexChanged, this,
            [this] { m_state->setPaper(m_paper->currentData().toString()); });
    connect(m_action, &QComboBox::currentIndexChanged, this,
            [this] { m_state->setAction(m_action->currentData().toString()); });
    connect(m_direct, &QCheckBox::toggled, this, [this](bool on) { m_state->setDirect(on); });
    connect(m_choosePrinter, &QPushButton::clicked, this, [this] {
        // The state may call this function later, so it captures a QPointer instead of the dialog;
        // pickPrinter returns nothing when the dialog is gone.
        QPointer<QWidget> parent(this);
        m_state->choosePrinter([parent](QList<PrinterInfo> printers) { return pickPrinter(parent, std::move(printers)); });
    });
    connect(m_test, &QPushButton::clicked, this, [this] { m_state->testPrint(this); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(QDialog::Rejected); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_state, &ReceiptSettingsState::changed, this, &ReceiptSettingsDialog::render);
    // The width is 490: 442 for the scroll area's minimum and 48 for the left and right margins of
    // 24 each.
    resize(ColumnWidth + 60, 560);
    // Shows the state's initial values at once; the stored ones follow when start has loaded them.
    render();
}

// Covers a dialog that is destroyed without passing through done, for instance along with its
// parent.
ReceiptSettingsDialog::~ReceiptSettingsDialog()
{
    m_state->close();
}

// Kept out of the constructor so that the caller can begin running the dialog before the settings
// are loaded.
void ReceiptSettingsDialog::start()
{
    m_state->load();
}

// Brings every control in line with the state. It runs after each changed signal, so it must not
// trigger the setters itself, or showing a value would count as an edit.
void ReceiptSettingsDialog::render()
{
    const ReceiptSettingsState &state = *m_state;
    const TillReceiptSettings &chosen = state.chosen();
    const bool busy = state.busy();
    select(m_paper, chosen.paper);
    select(m_action, chosen.action);
    if (m_direct->isChecked() != chosen.direct) {
        // The toggled signal would call setDirect with the value just read from the state.
        const QSignalBlocker quiet(m_direct);
        m_direct->setChecked(chosen.direct);
    }
    m_printer->setText(chosen.printerName.value_or(QStringLiteral("No printer selected")));
    showSpokenText(m_message, state.message());
    // While the state is busy all the controls are off, Cancel included, so no setting can be
    // edited in the middle of an operation.
    for (QWidget *control : std::initializer_list<QWidget *>{m_paper, m_action, m_direct, m_choosePrinter, m_test,
                                                             m_cancel, m_save})
        control->setEnabled(!busy);
}

// isVisibleTo asks whether the message would show if the dialog did, so the answer is also right
// before the dialog is on screen. A hidden message counts as empty, even if its label still holds
// an old text.
QString ReceiptSettingsDialog::messageText() const
{
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

QString ReceiptSettingsDialog::printerText() const
{
    return m_printer->text();
}

// The dialog closes only when the state reports success; otherwise it stays open with the choices
// kept. The self pointer is checked first because the dialog may have been destroyed during the
// wait.
QCoro::Task<> ReceiptSettingsDialog::save()
{
    QPointer<ReceiptSettingsDialog> self(this);
    QCoro::Task<bool> saving = m_state->save();
    const bool saved = co_await std::move(saving);
    if (self && saved)
        accept();
}

// The state is closed before the base class ends the dialog, whatever the result, so that it is
// already closed when handlers of the finished signal run.
void ReceiptSettingsDialog::done(int result)
{
    m_state->close();
    SheetDialog::done(result);
}

QCoro::Task<> openReceiptSettings(QWidget *context, std::shared_ptr<Api> api)
{
    QPointer<QWidget> caller(context);
    if (!caller)
        co_return;
    // The dialog is made only for a living caller, whose child it becomes, and it deletes itself
    // on closing.
    auto *dialog = new ReceiptSettingsDialog(std::move(api), caller);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> running = dialog->run();
    // Loading has to begin before the await below, which returns only once the dialog has ended;
    // after that the dialog pointer must not be used.
    dialog->start();
    co_await std::move(running);
}
