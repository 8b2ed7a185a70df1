#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/records/records_browser.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class RecordSearchBar;
class RecordSelectionModel;
class Session;
class SheetDialog;
class WriteRequest;

// The back-office page of one record kind ("products", "stock", "sales", ...): the list of the
// kind's records with a search on products and stock, "Add" and the page actions the kind table
// allows the role, and the record dialog with its actions. The rows and the loads live in
// RecordsBrowser; the page draws it and opens the forms.
class RecordsPage : public QWidget {
    Q_OBJECT
public:
    RecordsPage(QString kind, Session *session, DescribeFunction describe = describeFunction(),
                QWidget *parent = nullptr);
    ~RecordsPage() override;

    const QString &kind() const { return m_kind; }
    RecordsBrowser &browser() const { return *m_browser; }

    // The page's operations (the buttons and rows run them).
    QCoro::Task<> load();
    QCoro::Task<> detail(Json record);
    QCoro::Task<> form(std::optional<Json> record);
    QCoro::Task<> operationForm(QString operation, std::optional<Json> record = std::nullopt);
    QCoro::Task<> variantForm();
    QCoro::Task<> transferForm();
    QCoro::Task<> importDocuments();
    // The record dialog of a record (every kind but customers); completes when it closes.
    QCoro::Task<> recordDialog(Json record);

    // For tests and accessibility tools.
    QLabel *titleLabel() const { return m_title; }
    QPushButton *addButton() const { return m_add; }
    QToolButton *refreshButton() const { return m_refresh; }
    QWidget *pageActions() const { return m_actions; }
    RecordSearchBar *searchBar() const { return m_search; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *emptyLabel() const { return m_empty; }
    QListView *list() const { return m_list; }
    QProgressBar *progress() const { return m_progress; }
    // The buttons of the page's action rows, by their text.
    QPushButton *actionButton(const QString &text) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void buildActions();
    void redraw();
    QCoro::Task<> recordAction(QPointer<SheetDialog> dialog, QString action, Json record);
    QCoro::Task<> closeShift(Json record);
    QCoro::Task<> sendCountedCash(QPointer<SheetDialog> dialog, QString counted, QString path,
                                  std::shared_ptr<WriteRequest> request);
    QCoro::Task<> removeAccess(QPointer<SheetDialog> dialog, Json record);
    // Posts {} to a record action's path from its record dialog; on success closes the dialog
    // and reloads.
    QCoro::Task<> postAction(QPointer<SheetDialog> dialog, QString path);
    QCoro::Task<> afterStockChange();
    void report(const QString &text);

    QString m_kind;
    QPointer<Session> m_session;
    DescribeFunction m_describe;
    std::shared_ptr<RecordsBrowser> m_browser;
    bool m_loadedOnce = false;

    QLabel *m_title = nullptr;
    QPushButton *m_add = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_actions = nullptr;
    RecordSearchBar *m_search = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_error = nullptr;
    QStackedWidget *m_body = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_empty = nullptr;
    QListView *m_list = nullptr;
    RecordSelectionModel *m_model = nullptr;
    QString m_actionsRole;
};
