/*
 * Puts a label above a line edit that has an eye action and, if asked for, a leading icon.
 * m_masked holds the state: toggleMasked flips it, applyMasked carries it to the echo mode, input
 * hints and button wording, and paintIcons redraws the icons. The constructor calls both last,
 * once the action and the icon label exist.
 */
#include "gui/kit/password_entry.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/kit/field_icon.h"
#include "print/fonts/icon_font.h"

namespace {

constexpr char16_t MaskCharacter = u'\u2022';  // "•"

// Hints that hold whatever the mask: no suggestions, no corrections, no capitalisation, and
// nothing of it kept by the input method.
constexpr Qt::InputMethodHints AlwaysHints = Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                             | Qt::ImhNoAutoUppercase;

}  // namespace

PasswordEntry::PasswordEntry(const QString &label, std::optional<Symbol> icon,
                             std::function<void()> onSubmitted, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_onSubmitted(std::move(onSubmitted))
{
    m_label = new QLabel(label, this);
    m_field = new QLineEdit(this);
    m_field->setAccessibleName(label);
    m_field->setObjectName(QStringLiteral("passwordField"));
    m_label->setBuddy(m_field);
    // The mask character is a style hint; a style sheet property is the portable way to set it.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                               .arg(int(MaskCharacter)));
    // Giving focus to this widget puts the cursor in the field.
    setFocusProxy(m_field);

    if (m_icon)
        m_leading = addFieldIcon(m_field);
    // The icon is empty for now; paintIcons sets it at the end of the constructor.
    m_toggle = m_field->addAction(QIcon(), QLineEdit::TrailingPosition);
    connect(m_toggle, &QAction::triggered, this, &PasswordEntry::toggleMasked);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_label);
    layout->addWidget(m_field);

    connect(m_field, &QLineEdit::textChanged, this, &PasswordEntry::textChanged);
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        // The callback is optional, and calling an empty std::function would throw.
        if (m_onSubmitted)
            m_onSubmitted();
        Q_EMIT submitted();
    });
    applyMasked();
    paintIcons();
}

QString PasswordEntry::text() const
{
    return m_field->text();
}

void PasswordEntry::setText(const QString &text)
{
    m_field->setText(text);
}

QToolButton *PasswordEntry::visibilityButton() const
{
    // QLineEdit creates the button for a trailing action itself and addAction returns only the
    // action, so the button is found by its default action.
    for (QToolButton *button : m_field->findChildren<QToolButton *>()) {
        if (button->defaultAction() == m_toggle)
            return button;
    }
    return nullptr;
}

void PasswordEntry::toggleMasked()
{
    // Also false when a parent widget is disabled.
    if (!isEnabled())
        return;
    m_masked = !m_masked;
    applyMasked();
    paintIcons();
}

void PasswordEntry::applyMasked()
{
    m_field->setEchoMode(m_masked ? QLineEdit::Password : QLineEdit::Normal);
    // setEchoMode resets the hints; put back the ones that hold in both states.
    m_field->setInputMethodHints(m_masked ? AlwaysHints | Qt::ImhHiddenText : AlwaysHints);
    const QString action = m_masked ? tr("Show password") : tr("Hide password");
    m_toggle->setText(action);
    m_toggle->setToolTip(action);
    if (QToolButton *button = visibilityButton())
        button->setAccessibleName(action);
}

void PasswordEntry::paintIcons()
{
    const QColor color = palette().color(QPalette::PlaceholderText);
    m_toggle->setIcon(IconFont::icon(m_masked ? Symbol::Eye : Symbol::CrossedEye, color));
    // m_leading is made only when m_icon has a value, so the dereference holds.
    if (m_leading)
        m_leading->setPixmap(IconFont::pixmap(*m_icon, color, FieldIconSize, devicePixelRatioF()));
}

void PasswordEntry::changeEvent(QEvent *event)
{
    // The icons are drawn in a fixed colour taken from the palette, so they must be redrawn when
    // it changes.
    if (event->type() == QEvent::PaletteChange)
        paintIcons();
    QWidget::changeEvent(event);
}
