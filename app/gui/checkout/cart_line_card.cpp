/*
 * Builds one cart line as a single row of labels and buttons and turns clicks into signals that
 * carry the product id. The constructor does nearly all the work: it reads the line once, fills
 * the labels and applies the options. The card keeps only the id and the editable flag, not the
 * line, so a changed line needs a new card. It alters no cart data itself; whoever receives the
 * signals does that.
 */
#include "gui/checkout/cart_line_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include "base/checkout/money.h"
#include "gui/checkout/till_icons.h"
#include "gui/kit/apply_theme.h"

namespace {

// These buttons show only a picture, so the same text serves as tooltip and as the name read by
// assistive tools.
QToolButton *iconButton(TillIcon icon, const QString &name, const QColor &color, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(tillIcon(icon, color));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

CartLineCard::CartLineCard(const QString &productId, const CartLine &line, Options options, QWidget *parent)
    : QFrame(parent), m_productId(productId), m_editable(options.editable)
{
    setObjectName(QStringLiteral("cart-line"));
    setAccessibleName(line.name);
    const AppTheme theme = themeOf(parent);
    // The rule is bound to the object name, so the border and background do not spread to the
    // labels and buttons inside.
    setStyleSheet(QStringLiteral("#cart-line { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(theme.card.background.name(), theme.scheme.outlineVariant.name()));
    if (m_editable)
        setCursor(Qt::PointingHandCursor);

    // One dense row, so that a sale of several lines stays in view beside the payment: the
    // name with "quantity x price", the line total and the line's buttons.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 1, 2, 1);
    row->setSpacing(6);
    auto *title = new QLabel(line.name, this);
    title->setObjectName(QStringLiteral("line-title"));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    title->setToolTip(line.name);
    // A long name is cut at the card's edge rather than widening the panel.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The title alone stretches: it takes the width the other parts leave, and gives it up first
    // when the panel narrows.
    row->addWidget(title, 1);
    m_subtitle = new QLabel(line.subtitle(), this);
    m_subtitle->setObjectName(QStringLiteral("line-subtitle"));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    row->addWidget(m_subtitle);
    m_total = new QLabel(QStringLiteral("KES ") + money::amountText(line.total()), this);
    m_total->setObjectName(QStringLiteral("line-total"));
    m_total->setStyleSheet(QStringLiteral("font-weight: 600;"));
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_total);
    m_edit = new QPushButton(tillIcon(TillIcon::Edit, theme.scheme.primary), QString(), this);
    m_edit->setObjectName(QStringLiteral("line-edit"));
    // Every card has these buttons: each names its product, so a list of them reads apart.
    m_edit->setAccessibleName(QStringLiteral("Edit price of %1").arg(line.name));
    m_edit->setToolTip(QStringLiteral("Edit price: the quantity or agreed unit price"));
    m_edit->setProperty(ThemeRole::ButtonVariant, "text");
    // Overrides the minimum size and padding of the button so that it does not make the dense row
    // taller.
    m_edit->setStyleSheet(QStringLiteral("QPushButton { min-height: 22px; min-width: 22px; padding: 0px 2px; }"));
    m_edit->setEnabled(m_editable);
    row->addWidget(m_edit);
    // Without this option m_staff stays null, so callers of staffButton() must check it.
    if (options.offersStaff) {
        m_staff = iconButton(TillIcon::AssignStaff, QStringLiteral("Assign service staff"), theme.scheme.primary, this);
        m_staff->setObjectName(QStringLiteral("line-staff"));
        m_staff->setEnabled(options.staffEnabled);
        row->addWidget(m_staff);
        connect(m_staff, &QToolButton::clicked, this, [this] { Q_EMIT staffRequested(m_productId); });
    }
    m_remove = iconButton(TillIcon::Close, QStringLiteral("Remove %1").arg(line.name), theme.scheme.onSurfaceVariant,
                          this);
    m_remove->setObjectName(QStringLiteral("line-remove"));
    m_remove->setEnabled(m_editable);
    row->addWidget(m_remove);

    connect(m_edit, &QPushButton::clicked, this, [this] { Q_EMIT editRequested(m_productId); });
    connect(m_remove, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(m_productId); });
}

QString CartLineCard::subtitle() const
{
    // Read back from the label, so the answer is the text on show.
    return m_subtitle->text();
}

QString CartLineCard::totalText() const
{
    return m_total->text();
}

void CartLineCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // The widget that took the press also gets the release, even outside its bounds. Checking the
    // position lets a user cancel by dragging off the card. Clicks on the enabled buttons are
    // handled by them and do not also count as a tap here.
    if (m_editable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT editRequested(m_productId);
}
