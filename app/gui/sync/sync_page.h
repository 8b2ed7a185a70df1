#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "base/util/describe.h"
#include "gui/shell/page_context.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class Session;
class SyncQueueReader;

// The page where a user sees what this device still holds for the cloud (queued offline sales
// and the local engine's queued operations, with the cloud's refusals) and starts a
// synchronisation by hand. It edits nothing: a refused item stays for review.
//
// It follows the Session: every change redraws the status and starts a new read of the queue.
class SyncPage : public QWidget {
    Q_OBJECT
public:
    // The Session is the context's, or the application's one when the context has none.
    explicit SyncPage(const PageContext &context, QWidget *parent = nullptr);

private:
    QWidget *buildContent(QWidget *parent);
    void redraw();
    void showQueue();
    void updateButton();
    QWidget *card(const Json &item);
    QCoro::Task<> synchronise();

    QPointer<Session> m_session;
    DescribeFunction m_describe;
    SyncQueueReader *m_reader = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_address = nullptr;
    QLabel *m_loading = nullptr;
    QLabel *m_readFailure = nullptr;
    QPushButton *m_syncButton = nullptr;
    QWidget *m_cardList = nullptr;
    QVBoxLayout *m_cards = nullptr;
    // The run this page started; with a till page open it runs without foregroundSync.
    bool m_running = false;
};
