/*
 * Serves a RecordSelection to Qt views as a flat, read-only list. Row texts are worked out in
 * data() and not kept here. setSelection() and setChosenId() only swap what is held and tell the
 * views what to ask for again.
 */
#include "gui/records/record_selection_model.h"

RecordSelectionModel::RecordSelectionModel(TextOf title, TextOf subtitle, QObject *parent)
    : QAbstractListModel(parent), m_title(std::move(title)), m_subtitle(std::move(subtitle))
{
}

void RecordSelectionModel::setSelection(const RecordSelection &selection)
{
    if (selection.sameAs(m_selection))
        return;
    beginResetModel();
    m_selection = selection;
    endResetModel();
}

void RecordSelectionModel::setChosenId(const QString &id)
{
    m_chosenId = id;
    // The old and the new chosen row both need a repaint and their positions are not known here,
    // so the whole range is announced. An empty model has no last row to name.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {ChosenRole});
}

int RecordSelectionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_selection.size());
}

QVariant RecordSelectionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Only the rows a view draws are read, each made into Json when its texts are asked for.
    const CompactRecord record = m_selection.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_title ? m_title(record.json()) : QString();
    case SubtitleRole:
    case Qt::AccessibleDescriptionRole:
        return m_subtitle ? m_subtitle(record.json()) : QVariant();
    case RecordIdRole:
        return record.id();
    case ChosenRole:
        // With no chosen id no row counts as chosen, even one whose own id is empty.
        return !m_chosenId.isEmpty() && record.id() == m_chosenId;
    default:
        return {};
    }
}
