#pragma once

#include <QWidget>

class QPushButton;
class Session;

// The screen shown while a business is being prepared or could not be opened: the heading, the
// problem, a retry of the installation check and "Choose another business".
class WorkspaceStatusView : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceStatusView(Session *session, QWidget *parent = nullptr);

    QPushButton *retryButton() const { return m_retry; }

private:
    QPushButton *m_retry = nullptr;
};
