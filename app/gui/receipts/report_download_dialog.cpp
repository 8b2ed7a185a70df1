/*
 * Builds a dialog with three combo boxes and keeps their current values in m_choice, starting from
 * that struct's defaults. Changes in the boxes flow through the connected handlers into m_choice,
 * and a new report kind also redraws the scope note and the target row. askReportChoice creates
 * the dialog, awaits its run and hands the choice back when it was accepted. The boxes are filled
 * before the handlers are connected and preselected with signals blocked, so the constructor has
 * to call render itself.
 */
#include "gui/receipts/report_download_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"
#include "gui/kit/labelled.h"
#include "print/fonts/icon_font.h"

namespace {

constexpr int ContentWidth = 420;
constexpr char32_t DownloadGlyph = 0xe2c4;  // file_download

// Plain text format keeps Qt from reading anything in the text as markup; word wrap lets long
// notes grow downwards inside the fixed column width.
QLabel *plainText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Selects the entry standing for value, or falls back to the first (the default) when the value
// is not offered.
void select(QComboBox *box, const QString &value)
{
    const int index = box->findData(value);
    // Blocks currentIndexChanged for this scope, so setting the box from m_choice does not run the
    // handler that writes m_choice.
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

}  // namespace

// The filters are kept for the dialog's whole life because render needs them again whenever the
// report kind changes.
ReportDownloadDialog::ReportDownloadDialog(report_download::Filters filters, QWidget *context)
    : SheetDialog(context), m_filters(std::move(filters))
{
    setObjectName(QStringLiteral("reportDownloadDialog"));
    setWindowTitle(QStringLiteral("Download a report"));
    setAccessibleName(windowTitle());
    setClosesOnOutsideTap(true);
    const AppTheme theme = themeOf(context);

    auto *outer = new QVBoxLayout(this);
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
    body->setFixedWidth(ContentWidth);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(plainText(QStringLiteral("Choose only the information you need."), body));

    m_kind = new QComboBox(body);
    // The label is what the user sees; the value travels as item data and is what the handlers
    // copy into m_choice.
    for (const report_download::Kind &kind : report_download::kinds())
        m_kind->addItem(kind.label, kind.value);
    addLabelled(column, QStringLiteral("Report"), m_kind);
    m_format = new QComboBox(body);
    for (const report_download::Format &format : report_download::formats())
        m_format->addItem(format.label, format.value);
    addLabelled(column, QStringLiteral("File format"), m_format);
    m_target = new QComboBox(body);
    for (const report_download::Target &target : report_download::targets())
        m_target->addItem(target.label, target.value);
    // The label is kept as a member because render has to hide it together with its box.
    m_targetLabel = addLabelled(column, QStringLiteral("Target stock"), m_target);

    m_note = plainText(QString(), body);
    m_note->setObjectName(QStringLiteral("scope-note"));
    m_note->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    column->addWidget(m_note);
    column->addWidget(plainText(QStringLiteral("Only synchronised records are included."), body));
    column->addStretch(1);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget switches the widget's background filling on, so this has to come
    // after it for the dialog's own background to show through.
    body->setAutoFillBackground(false);
    // Horizontal scrolling is off, so the area must never be narrower than the body or its right
    // edge would be cut: 420 + 12 = 432.
    scroll->setMinimumWidth(ContentWidth + 12);
    outer->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setProperty(ThemeRole::ButtonVariant, QStringLiteral("text"));
    m_download = new QPushButton(IconFont::icon(DownloadGlyph, theme.scheme.onPrimary), QStringLiteral("Download"), this);
    for (QPushButton *button : {m_cancel, m_download}) {
        button->setAccessibleName(button->text());
        // Keeps QDialog from pressing one of these buttons when Enter is hit in another control.
        button->setAutoDefault(false);
        actions->addWidget(button);
    }
    outer->addLayout(actions);

    // Connected after the boxes are filled, since adding the first item already changes the
    // current index. An index of -1, meaning no entry, falls back to "sales".
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] {
        m_choice.kind = m_kind->currentIndex() >= 0 ? m_kind->currentData().toString() : QStringLiteral("sales");
        render();
    });
    // No render here: the note and the target row depend on the kind and the filters, not on the
    // file format.
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] {
        m_choice.file = m_format->currentIndex() >= 0 ? m_format->currentData().toString() : QStringLiteral("pdf");
    });
    connect(m_target, &QComboBox::currentIndexChanged, this, [this] {
        m_choice.target = m_target->currentIndex() >= 0 ? m_target->currentData().toString() : QStringLiteral("2");
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(QDialog::Rejected); });
    connect(m_download, &QPushButton::clicked, this, [this] { finish(QDialog::Accepted); });

    select(m_kind, m_choice.kind);
    select(m_format, m_choice.file);
    select(m_target, m_choice.target);
    // The selects above were silent, so the note is still empty and the target row still visible
    // until this call.
    render();
    m_kind->setFocus();
}

bool ReportDownloadDialog::offersTarget() const
{
    return m_choice.kind == QLatin1String("restocking");
}

void ReportDownloadDialog::render()
{
    // Hidden, the target keeps its choice: it is sent with every report.
    m_targetLabel->setVisible(offersTarget());
    // Label and box follow the same condition, or a caption would stand without its control.
    m_target->setVisible(offersTarget());
    m_note->setText(report_download::scopeNote(m_choice.kind, m_filters));
}

QCoro::Task<std::optional<report_download::Choice>> askReportChoice(QWidget *context, report_download::Filters filters)
{
    // A null context ends the call with no choice and without creating a dialog.
    QPointer<QWidget> caller(context);
    if (!caller)
        co_return std::nullopt;
    auto *dialog = new ReportDownloadDialog(std::move(filters), caller);
    // The dialog deletes itself once closed, so nothing after the await may read from it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Read when the dialog finishes, before it is deleted.
    auto chosen = std::make_shared<report_download::Choice>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen](int) { *chosen = dialog->choice(); });
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    // The finished handler copies the choice for any result, so a cancelled dialog is told apart
    // here and not by the content of chosen.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}
