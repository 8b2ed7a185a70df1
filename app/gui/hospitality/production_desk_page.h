#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "base/util/json.h"
#include "gui/shell/page_context.h"

class DeskListView;
class ProductionDesk;
class QPushButton;
class QToolButton;

// The "Production" page ("Recipes & production"): the recipes with "Record production" and, for
// an administrator, "Create revised recipe"; the completed batches with their costs, newest
// first, older ones on request. A recorded run reloads the Session's lists, so the till's stock
// follows.
class ProductionDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit ProductionDeskPage(const PageContext &context, QWidget *parent = nullptr);

    ProductionDesk &desk() const { return *m_desk; }
    DeskListView *list() const { return m_list; }
    QPushButton *recipesTab() const { return m_recipesTab; }
    QPushButton *batchesTab() const { return m_batchesTab; }
    QPushButton *newRecipeButton() const { return m_newRecipe; }

    QCoro::Task<> recipe(std::optional<Json> recipe);
    QCoro::Task<> produce(Json recipe);

private:
    void redraw();
    QWidget *recipeCard(const Json &recipe);
    QWidget *runCard(const Json &run);
    void run(QCoro::Task<> task);

    PageContext m_context;
    ProductionDesk *m_desk;
    QPushButton *m_recipesTab;
    QPushButton *m_batchesTab;
    QPushButton *m_newRecipe;
    QToolButton *m_refresh;
    DeskListView *m_list;
    QList<QPointer<QPushButton>> m_busyButtons;  // disabled while the desk loads
    int m_shownGeneration = -1;
    bool m_shownBatches = false;
};
