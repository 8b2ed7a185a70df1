#include "gui/checkout/cart_line_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/checkout/money.h"
#include "gui/checkout/till_icons.h"
#include "gui/kit/apply_theme.h"

namespace {

QToolButton *iconButton(TillIcon icon, const QString &name, const QColor &color, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(tillIcon(icon, color));
    button->setIconSize(QSize(20, 20));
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
    setStyleSheet(QStringLiteral("#cart-line { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(theme.card.background.name(), theme.scheme.outlineVariant.name()));
    if (m_editable)
        setCursor(Qt::PointingHandCursor);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 6, 8);
    row->setSpacing(8);
    auto *text = new QVBoxLayout();
    text->setSpacing(2);
    auto *title = new QLabel(line.name, this);
    title->setObjectName(QStringLiteral("line-title"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    text->addWidget(title);
    m_subtitle = new QLabel(line.subtitle(), this);
    m_subtitle->setObjectName(QStringLiteral("line-subtitle"));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    text->addWidget(m_subtitle);
    auto *actions = new QHBoxLayout();
    actions->setSpacing(2);
    m_edit = new QPushButton(tillIcon(TillIcon::Edit, theme.scheme.primary), QStringLiteral("Edit price"), this);
    m_edit->setObjectName(QStringLiteral("line-edit"));
    m_edit->setAccessibleName(m_edit->text());
    m_edit->setToolTip(QStringLiteral("Edit the quantity or agreed unit price"));
    m_edit->setProperty(ThemeRole::ButtonVariant, "text");
    m_edit->setEnabled(m_editable);
    actions->addWidget(m_edit);
    if (options.offersStaff) {
        m_staff = iconButton(TillIcon::AssignStaff, QStringLiteral("Assign service staff"), theme.scheme.primary, this);
        m_staff->setObjectName(QStringLiteral("line-staff"));
        m_staff->setEnabled(options.staffEnabled);
        actions->addWidget(m_staff);
        connect(m_staff, &QToolButton::clicked, this, [this] { Q_EMIT staffRequested(m_productId); });
    }
    actions->addStretch(1);
    text->addLayout(actions);
    row->addLayout(text, 1);

    auto *right = new QVBoxLayout();
    m_remove = iconButton(TillIcon::Close, QStringLiteral("Remove line"), theme.scheme.onSurfaceVariant, this);
    m_remove->setObjectName(QStringLiteral("line-remove"));
    m_remove->setEnabled(m_editable);
    right->addWidget(m_remove, 0, Qt::AlignRight);
    m_total = new QLabel(QStringLiteral("KES ") + money::amountText(line.total()), this);
    m_total->setObjectName(QStringLiteral("line-total"));
    m_total->setStyleSheet(QStringLiteral("font-weight: 600;"));
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addStretch(1);
    right->addWidget(m_total, 0, Qt::AlignRight);
    row->addLayout(right);

    connect(m_edit, &QPushButton::clicked, this, [this] { Q_EMIT editRequested(m_productId); });
    connect(m_remove, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(m_productId); });
}

QString CartLineCard::subtitle() const
{
    return m_subtitle->text();
}

QString CartLineCard::totalText() const
{
    return m_total->text();
}

void CartLineCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (m_editable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT editRequested(m_productId);
}
