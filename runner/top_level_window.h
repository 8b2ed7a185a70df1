#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>

// A generic top-level window of the host program: opened hidden at an origin and size given in
// logical pixels scaled to the monitor's DPI, holding one child content view that fills it.
// Subclasses fill the window in onCreated and release what they hold in onDestroyed.
class TopLevelWindow : public QObject {
    Q_OBJECT
public:
    TopLevelWindow();
    ~TopLevelWindow() override;

    // Closes a window this object may already have, then creates a new hidden one. Answers
    // what onCreated answers, or false when no window could be made.
    bool openWindow(const QString &title, QPoint origin, QSize size);
    void showWindow();
    void attachView(QWidget *view);
    void setQuitWhenClosed(bool quit) { m_quitWhenClosed = quit; }
    QRect clientRectangle() const;
    void closeWindow();

    QWidget *window() const { return m_window.get(); }
    static int aliveCount();

protected:
    virtual bool onCreated() { return true; }
    virtual void onDestroyed() {}
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void destroyed();

    std::unique_ptr<QWidget> m_window;
    QPointer<QWidget> m_child;
    bool m_quitWhenClosed = false;
};
