#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// Shows one of two views by the width it is given: the wide one from a threshold on (a table),
// the narrow one below it (stacked entries). Its height is the shown view's. The narrow view is
// built at once (it gives the switch its least size); the wide one only when a width first asks
// for it, so a page that stays narrow never builds its table.
class FinanceWidthSwitch : public QWidget {
    Q_OBJECT
public:
    using Make = std::function<QWidget *()>;

    FinanceWidthSwitch(Make makeWide, Make makeNarrow, double threshold, QWidget *parent = nullptr);

    // The views, built when first asked for.
    QWidget *wide();
    QWidget *narrow();
    // The view for a width.
    QWidget *viewFor(int width) { return width >= m_threshold ? wide() : narrow(); }
    double threshold() const { return m_threshold; }

private:
    QWidget *built(QPointer<QWidget> &view, Make &make);

    Make m_makeWide;
    Make m_makeNarrow;
    QPointer<QWidget> m_wide;
    QPointer<QWidget> m_narrow;
    double m_threshold;
};
