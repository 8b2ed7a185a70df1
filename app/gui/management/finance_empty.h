#pragma once

#include <QLabel>

// A muted line that stands where a list or chart has nothing to show, with generous space
// above and below.
class FinanceEmpty : public QLabel {
    Q_OBJECT
public:
    explicit FinanceEmpty(const QString &line, QWidget *parent = nullptr);
};
