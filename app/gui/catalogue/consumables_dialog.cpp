/*
 * Lets the user enter a quantity for each material through a searchable two-column table. The
 * model filters its material list into a current selection, and row numbers always refer to that
 * selection, while quantities are keyed by material id. Edits therefore survive a change of search
 * text, even for rows it hides. The dialog wires the search bar and table to the model, and its
 * awaitable entry point hands back a copy of the whole quantity map on acceptance, or nothing
 * otherwise.
 */
#include "gui/catalogue/consumables_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/catalogue/catalogue_dialog_parts.h"
#include "gui/records/dialog_parts.h"
#include "gui/records/record_search_bar.h"

ConsumablesModel::ConsumablesModel(CompactList materials, QHash<QString, QString> quantities, QObject *parent)
    : QAbstractTableModel(parent), m_materials(std::move(materials)), m_quantities(std::move(quantities))
{
    // The index is prepared from the list before the first filter call, and both calls must be
    // given the same m_materials.
    m_index.prepare(m_materials);
    m_shown = m_index.filter(m_materials, QString());
}

void ConsumablesModel::setSearchText(const QString &text)
{
    const RecordSelection &shown = m_index.filter(m_materials, text);
    // An unchanged selection skips the reset, because a model reset makes the view drop its
    // current cell, its selection and any open editor.
    if (shown.sameAs(m_shown))
        return;
    beginResetModel();
    m_shown = shown;
    endResetModel();
}

QString ConsumablesModel::materialId(int row) const
{
    // The row counts within the filtered selection, not within m_materials, and is not
    // range-checked here.
    return m_shown.at(row).text("id");
}

int ConsumablesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int ConsumablesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ConsumablesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CompactRecord material = m_shown.at(index.row());
    if (index.column() == MaterialColumn && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return material.text("name") + QStringLiteral(" (") + material.text("unit") + u')';
    // A material without an entry yields an empty string from value(), so unused materials show as
    // blank cells. EditRole returns the same text, so an editor opens with what the cell displays.
    if (index.column() == QuantityColumn && (role == Qt::DisplayRole || role == Qt::EditRole))
        return m_quantities.value(material.text("id"));
    if (index.column() == QuantityColumn && role == Qt::AccessibleTextRole)
        return QStringLiteral("Quantity for ") + material.text("name") + QStringLiteral(": ")
               + m_quantities.value(material.text("id"));
    return {};
}

bool ConsumablesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != QuantityColumn || role != Qt::EditRole)
        return false;
    // The text is stored as typed, with no numeric check. Clearing a cell leaves an entry with an
    // empty string rather than removing the key.
    m_quantities.insert(materialId(index.row()), value.toString());
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags ConsumablesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == QuantityColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant ConsumablesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == MaterialColumn ? QStringLiteral("Material") : QStringLiteral("Quantity");
}

ConsumablesDialog::ConsumablesDialog(QWidget *context, const QString &serviceName, CompactList materials,
                                     QHash<QString, QString> quantities)
    : SheetDialog(context),
      m_model(new ConsumablesModel(std::move(materials), std::move(quantities), this)),
      m_view(new QTableView(this))
{
    setClosesOnOutsideTap(true);
    QVBoxLayout *layout = catalogue_parts::sheetColumn(this, QStringLiteral("Materials used for ") + serviceName,
                                                       QSize(560, 560));
    layout->addWidget(catalogue_parts::note(
        QStringLiteral("Quantity consumed per service, in the material’s stock unit. Leave unused materials blank."), this));
    layout->addWidget(new RecordSearchBar(QStringLiteral("Search materials by name, SKU or barcode"),
                                          [this](const QString &text) { m_model->setSearchText(text); }, this));
    m_view->setModel(m_model);
    m_view->setAccessibleName(QStringLiteral("Materials"));
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setSectionResizeMode(ConsumablesModel::MaterialColumn, QHeaderView::Stretch);
    // Every trigger is enabled, so a quantity cell opens for typing as soon as it becomes current.
    // Material cells stay closed because flags() does not mark them editable.
    m_view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    layout->addWidget(m_view, 1);
    catalogue_parts::addCancelSave(this, layout);
}

QCoro::Task<std::optional<QHash<QString, QString>>> ConsumablesDialog::ask(QWidget *context, QString serviceName,
                                                                          CompactList materials,
                                                                          QHash<QString, QString> quantities)
{
    // The guarded pointer turns null if the dialog is destroyed while this coroutine is suspended,
    // for instance together with its parent. In that case the result is empty, just as after a
    // cancel.
    QPointer<ConsumablesDialog> dialog = new ConsumablesDialog(context, serviceName, std::move(materials),
                                                               std::move(quantities));
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    std::optional<QHash<QString, QString>> chosen;
    if (dialog) {
        if (result == QDialog::Accepted)
            chosen = dialog->model()->quantities();
        // Deletion comes after the map has been copied into chosen, since the model that owns it
        // is a child of the dialog.
        dialog->deleteLater();
    }
    co_return chosen;
}
