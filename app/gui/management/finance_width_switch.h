#pragma once

#include <QWidget>

class QLayout;

// Shows one of two views by the width it is given: the wide one from a threshold on (a table),
// the narrow one below it (stacked entries). Its height is the shown view's.
class FinanceWidthSwitch : public QWidget {
    Q_OBJECT
public:
    FinanceWidthSwitch(QWidget *wide, QWidget *narrow, double threshold, QWidget *parent = nullptr);

    QWidget *wide() const { return m_wide; }
    QWidget *narrow() const { return m_narrow; }
    // The view for a width.
    QWidget *viewFor(int width) const { return width >= m_threshold ? m_wide : m_narrow; }

private:
    QWidget *m_wide;
    QWidget *m_narrow;
    double m_threshold;
};
