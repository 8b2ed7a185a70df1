#pragma once

#include <QPushButton>

// A filter that is on or off ("Active only"): a checkable button drawn filled while on and
// outlined while off, so its state shows at a glance.
class FilterChip : public QPushButton {
    Q_OBJECT
public:
    explicit FilterChip(const QString &text, QWidget *parent = nullptr);

    // Sets the state without emitting toggled.
    void setOn(bool on);

private:
    void restyle();
};
