#include "gui/management/finance_width_switch.h"

#include <QLayout>

namespace {

// Places the view of the width over the whole area and hides the other.
class SwitchLayout : public QLayout {
public:
    explicit SwitchLayout(FinanceWidthSwitch *owner) : QLayout(owner), m_owner(owner) { setContentsMargins(0, 0, 0, 0); }
    ~SwitchLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QWidget *view = m_owner->viewFor(width);
        return view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
    }
    QSize sizeHint() const override
    {
        const QSize wide = m_owner->wide()->sizeHint();
        return QSize(wide.width(), heightForWidth(wide.width()));
    }
    QSize minimumSize() const override { return QSize(m_owner->narrow()->minimumSizeHint().width(), 0); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        QWidget *shown = m_owner->viewFor(rect.width());
        QWidget *hidden = shown == m_owner->wide() ? m_owner->narrow() : m_owner->wide();
        hidden->hide();
        shown->setGeometry(rect);
        shown->show();
    }

private:
    FinanceWidthSwitch *m_owner;
    QList<QLayoutItem *> m_items;
};

}  // namespace

FinanceWidthSwitch::FinanceWidthSwitch(QWidget *wide, QWidget *narrow, double threshold, QWidget *parent)
    : QWidget(parent), m_wide(wide), m_narrow(narrow), m_threshold(threshold)
{
    auto *layout = new SwitchLayout(this);
    layout->addWidget(wide);
    layout->addWidget(narrow);
    narrow->hide();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}
