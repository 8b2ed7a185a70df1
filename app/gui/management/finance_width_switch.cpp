/*
 * Puts one of two views over the whole area, picked by the width the layout is given. The parent's
 * layout asks SwitchLayout for sizes and heights, SwitchLayout asks the switch which view belongs
 * to a width, and built() makes that view on its first request. Both width hints come from the
 * narrow view, so the wide one never forces the cell wider.
 */
#include "gui/management/finance_width_switch.h"

#include <QLayout>

namespace {

// Places the view of the width over the whole area and hides the other.
class SwitchLayout : public QLayout {
public:
    explicit SwitchLayout(FinanceWidthSwitch *owner) : QLayout(owner), m_owner(owner) { setContentsMargins(0, 0, 0, 0); }

    // The views are the owner's children, placed here by hand; the layout holds no items.
    void addItem(QLayoutItem *item) override { delete item; }
    int count() const override { return 0; }
    QLayoutItem *itemAt(int) const override { return nullptr; }
    QLayoutItem *takeAt(int) override { return nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QWidget *view = m_owner->viewFor(width);
        return view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
    }
    // The narrow view's size: what the switch needs at least. Wider cells stretch it.
    QSize sizeHint() const override
    {
        const int width = m_owner->narrow()->sizeHint().width();
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSize() const override { return QSize(m_owner->narrow()->minimumSizeHint().width(), 0); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        QWidget *shown = m_owner->viewFor(rect.width());
        // Goes through the existing children instead of calling wide() and narrow(), which would
        // build the view that is not needed. With a threshold of 600, a rect 599 wide shows the
        // narrow view and one 600 wide the wide view.
        for (QWidget *view : m_owner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (view != shown)
                view->hide();
        }
        shown->setGeometry(rect);
        shown->show();
    }

private:
    FinanceWidthSwitch *m_owner;
};

}  // namespace

FinanceWidthSwitch::FinanceWidthSwitch(Make makeWide, Make makeNarrow, double threshold, QWidget *parent)
    : QWidget(parent), m_makeWide(std::move(makeWide)), m_makeNarrow(std::move(makeNarrow)), m_threshold(threshold)
{
    new SwitchLayout(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QWidget *FinanceWidthSwitch::wide()
{
    return built(m_wide, m_makeWide);
}

QWidget *FinanceWidthSwitch::narrow()
{
    return built(m_narrow, m_makeNarrow);
}

QWidget *FinanceWidthSwitch::built(QPointer<QWidget> &view, Make &make)
{
    // A QPointer turns null when its view is deleted, so the next request builds a new one. The
    // maker must return a widget, as it is used unchecked. The view stays hidden until
    // setGeometry() picks it.
    if (!view) {
        view = make();
        view->setParent(this);
        view->hide();
    }
    return view;
}
