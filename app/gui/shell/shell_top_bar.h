#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class Session;

// The top bar of the business chooser and the status screen: a title and "Sign out".
class ShellTopBar : public QWidget {
    Q_OBJECT
public:
    ShellTopBar(const QString &title, Session *session, QWidget *parent = nullptr);
};
