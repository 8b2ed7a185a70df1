#pragma once

#include <QAbstractTableModel>
#include <QHash>

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/records/record_search_index.h"
#include "base/util/compact_list.h"
#include "gui/records/sheet_dialog.h"

class QTableView;

// The materials a service may consume, one row each with an editable quantity column. Rows are
// made only as the view shows them, so a catalogue of a hundred thousand stock products opens
// at once; the quantities live in one map by material id, whatever the filter shows.
class ConsumablesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { MaterialColumn, QuantityColumn };

    ConsumablesModel(CompactList materials, QHash<QString, QString> quantities, QObject *parent = nullptr);

    void setSearchText(const QString &text);
    const QHash<QString, QString> &quantities() const { return m_quantities; }
    const CompactList &materials() const { return m_materials; }
    // The material of a shown row.
    QString materialId(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    CompactList m_materials;
    QHash<QString, QString> m_quantities;
    RecordSearchIndex m_index;
    RecordSelection m_shown;
};

// "Materials used for <service>": the note, a search over the materials and the list. "Save"
// closes it with the quantities; "Cancel" or a tap outside closes it without.
class ConsumablesDialog : public SheetDialog {
    Q_OBJECT
public:
    ConsumablesDialog(QWidget *context, const QString &serviceName, CompactList materials,
                      QHash<QString, QString> quantities);

    ConsumablesModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }

    // Shows the dialog; the quantities when "Save" closed it.
    static QCoro::Task<std::optional<QHash<QString, QString>>> ask(QWidget *context, QString serviceName,
                                                                 CompactList materials,
                                                                 QHash<QString, QString> quantities);

private:
    ConsumablesModel *m_model;
    QTableView *m_view;
};
