#pragma once

#include <QWidget>

// The page shown for a desk that is not part of this build yet: it says so plainly.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &title, QWidget *parent = nullptr);
};
