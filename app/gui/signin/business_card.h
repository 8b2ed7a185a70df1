#pragma once

#include <QAbstractButton>

#include "base/util/json.h"

// One business of the chooser: a shop-front symbol on a mint circle, the name, the role and a
// forward arrow. Activated by a click, Enter or Space.
class BusinessCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit BusinessCard(const Json &business, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(480, 84); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QString m_role;
};
