#pragma once

#include <QList>
#include <QWidget>

#include "base/management/finance_geometry.h"
#include "base/util/json.h"

class QBoxLayout;
class QLabel;

// How the recorded payments divide: a 190 px donut with the currency and total in its centre
// (the summary line is its accessible name), and a legend of one line per payment row (dot,
// method name, amount and share). From 450 px of width the legend stands beside the donut,
// below it when narrower.
class FinancePaymentMix : public QWidget {
    Q_OBJECT
public:
    FinancePaymentMix(const Json &payments, QString currency, QWidget *parent = nullptr);

    const finance_geometry::PaymentMix &mix() const { return m_mix; }
    QWidget *donut() const { return m_donut; }
    QWidget *legend() const { return m_legend; }
    // The legend beside the donut (true) or under it.
    bool legendBeside() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    finance_geometry::PaymentMix m_mix;
    QString m_currency;
    QBoxLayout *m_layout;
    QWidget *m_donut;
    QWidget *m_legend;
};
