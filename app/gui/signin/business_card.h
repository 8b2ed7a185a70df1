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
    // The entry's role as the platform wrote it.
    QString role() const { return m_role; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_name;
    QString m_role;
};
