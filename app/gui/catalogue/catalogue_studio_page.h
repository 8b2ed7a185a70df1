#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "base/catalogue/catalogue_studio.h"
#include "base/records/record_selection.h"
#include "gui/shell/page_context.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class VirtualCardList;

// "Catalogue studio": the administrator's set-up of catalogue items. Shows CatalogueStudio: a
// header with "Add service", "Define catalogue fields" and refresh, the search, the count line,
// the error line or the owner's hint, and one card per shown item with the actions its modules
// switch on. Every action goes through the studio's run(), one at a time.
class CatalogueStudioPage : public QWidget {
    Q_OBJECT
public:
    explicit CatalogueStudioPage(const PageContext &context, QWidget *parent = nullptr);

    CatalogueStudio *studio() const { return m_studio; }
    VirtualCardList *list() const { return m_list; }
    QPushButton *addServiceButton() const { return m_addService; }
    QToolButton *fieldsButton() const { return m_fields; }
    QToolButton *refreshButton() const { return m_refresh; }
    QLabel *countLabel() const { return m_count; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *hintLabel() const { return m_hint; }
    QProgressBar *progress() const { return m_progress; }

    // The actions, each through run().
    QCoro::Task<> createService();
    QCoro::Task<> startAction(CatalogueStudio::ItemAction action, Json item);
    QCoro::Task<> manageFields();

    static QString actionText(CatalogueStudio::ItemAction action);

private:
    void showStudio();
    QWidget *makeCard(int row);
    QCoro::Task<> consumables(Json item);
    QCoro::Task<> sellingUnits(Json item);
    QCoro::Task<> managePhotos(Json item);

    PageContext m_context;
    CatalogueStudio *m_studio;
    QPushButton *m_addService;
    QToolButton *m_fields;
    QToolButton *m_refresh;
    QLabel *m_count;
    QLabel *m_error;
    QLabel *m_hint;
    QProgressBar *m_progress;
    VirtualCardList *m_list;
    RecordSelection m_shown;
    bool m_shownBusy = false;
    QSet<QString> m_shownModules;
};
