/*
 * Draws the state of a shared write as a dialog and runs the caller's submit coroutine. Widgets
 * follow the write only when redraw() runs: binding a write, starting a submit and a submit that
 * answers false each lead there. The constructor does not call it, so the main button has no text
 * until the first redraw. A submit that answers true closes the dialog instead.
 */
#include "gui/kit/desk_write_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"

DeskWriteDialog::DeskWriteDialog(QWidget *context, const QString &title, std::shared_ptr<DeskWrite> write, int width)
    : SheetDialog(context), m_write(std::move(write))
{
    setWindowTitle(title);
    setAccessibleName(title);
    // The guard reads m_write when it is asked, so it also follows a write bound later; without a
    // write the dialog can be dismissed.
    setDismissGuard([this] { return !m_write || !m_write->saving(); });

    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setMinimumWidth(width);
    m_content = content;
    m_width = width;
    auto *column = new QVBoxLayout(content);
    // The title inside the dialog too: a sheet over the page may have no title bar of its own.
    auto *heading = new QLabel(title, content);
    QFont large = heading->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.25);
    heading->setFont(large);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setAccessibleName(title);
    column->addWidget(heading);
    m_fields = new QVBoxLayout;
    column->addLayout(m_fields);
    m_error = new QLabel(content);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(context).scheme.error.name()));
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    m_close->setProperty(ThemeRole::ButtonVariant, "text");
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_main = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_close->setAutoDefault(false);
    m_main->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (!m_write || !m_write->saving())
            finish(QDialog::Rejected);
    });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // Task object.
    connect(m_main, &QPushButton::clicked, this, [this] { press(); });
    outer->addWidget(buttons);
    // A dialog is a window of its own: it takes the theme of the page it opens over.
    if (context)
        applyTheme(this, themeOf(context));
}

void DeskWriteDialog::showEvent(QShowEvent *event)
{
    SheetDialog::showEvent(event);
    fitToContent();
}

void DeskWriteDialog::fitToContent()
{
    // Redraws before the dialog is shown end here; showEvent() does the fitting then.
    if (!isVisible())
        return;
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    const int room = qMax(240, over ? int(over->height() * 0.9) : 640);
    const int wanted = m_content->sizeHint().height() + m_main->sizeHint().height() + 60;
    // The dialog grows to its content and is capped by the room, 90% of the window's height but at
    // least 240. Over a window 800 high the room is 720: a 300 high dialog wanting 500 becomes
    // 500, and one wanting 900 becomes 720.
    const int height = qMin(room, qMax(this->height(), wanted));
    if (height != this->height() || width() < m_width + 60)
        resize(qMax(width(), m_width + 60), height);
}

void DeskWriteDialog::bindWrite(std::shared_ptr<DeskWrite> write)
{
    m_write = std::move(write);
    redraw();
}

QLabel *DeskWriteDialog::addText(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(text);
    m_fields->addWidget(label);
    return label;
}

void DeskWriteDialog::addLockable(QWidget *input)
{
    m_lockables.append(input);
}

QCoro::Task<> DeskWriteDialog::press()
{
    if (!m_write || m_write->saving() || !m_submit || (m_canSubmit && !m_canSubmit()))
        co_return;
    // The dialog may be deleted while the request runs, so no member is touched after the await
    // until this pointer has been checked.
    const QPointer<DeskWriteDialog> self(this);
    // A copy of its own keeps the write alive until the coroutine ends, even if the dialog goes or
    // another write is bound.
    const std::shared_ptr<DeskWrite> write = m_write;
    // The submit runs up to its first suspension within this call, so the redraw that follows can
    // already show the state it set. Awaiting it directly would leave no place for that redraw.
    QCoro::Task<bool> submitting = m_submit();
    redraw();
    const bool done = co_await std::move(submitting);
    if (!self)
        co_return;
    if (done) {
        finish(QDialog::Accepted);
        co_return;
    }
    redraw();
}

void DeskWriteDialog::redraw()
{
    if (!m_write)
        return;
    // Locked and saving are read separately: inputs follow the lock while "Close" follows saving,
    // so a write that is locked but not saving can still be closed.
    const bool locked = m_write->locked();
    for (QWidget *input : std::as_const(m_lockables))
        input->setEnabled(!locked);
    const std::optional<QString> &error = m_write->error();
    m_error->setText(error.value_or(QString()));
    m_error->setAccessibleName(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_close->setEnabled(!m_write->saving());
    const QString text = m_write->buttonText();
    m_main->setText(text);
    m_main->setAccessibleName(text);
    m_main->setEnabled(!m_write->saving() && (!m_canSubmit || m_canSubmit()));
    // Comes after the dialog's own states, so the caller's settings have the last word.
    if (m_onRedraw)
        m_onRedraw();
    // The error text or the caller's callback may have changed the height needed.
    fitToContent();
}
