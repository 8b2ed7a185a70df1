#pragma once

#include <QWidget>

// The application's root view: the one widget the host places in its window.
class RootView : public QWidget {
    Q_OBJECT
public:
    explicit RootView(QWidget *parent = nullptr);

    // Raises firstFrameReady once, when the start-up has finished.
    void markReady();
    bool isReady() const { return m_ready; }

Q_SIGNALS:
    void firstFrameReady();

private:
    bool m_ready = false;
};
