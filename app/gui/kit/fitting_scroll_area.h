#pragma once

#include <QScrollArea>

// A scroll area that asks for the whole height of its content, so a layout shows all of it
// when there is room and scrolls it only when there is not (a plain scroll area asks for a
// fixed, smaller height). It never scrolls sideways: its content takes its width.
class FittingScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FittingScrollArea(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
