#pragma once

#include <QHash>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/service/serial_initialize_form.h"
#include "gui/kit/desk_write_dialog.h"

class Api;
class LimitedTextEdit;
class QLabel;
class SearchableRecordPicker;
class Session;

// "Initialize existing stock serials": a product, then one field per branch that holds its
// stock, one serial per line. It does not close on a click outside, nor while saving; after a
// failure everything stays locked and the button sends the same request again.
class SerialInitializeDialog : public DeskWriteDialog {
    Q_OBJECT
public:
    SerialInitializeDialog(QWidget *context, std::shared_ptr<Api> api, CompactList candidates,
                           Session *session = nullptr);
    ~SerialInitializeDialog() override;

    const std::shared_ptr<SerialInitializeForm> &form() const { return m_form; }
    SearchableRecordPicker *productChoice() const { return m_product; }
    // The serials field of a branch, once a balance row named it.
    LimitedTextEdit *serialsInput(const QString &branch) const { return m_fields.value(branch); }

private:
    void redrawForm();

    std::shared_ptr<SerialInitializeForm> m_form;
    SearchableRecordPicker *m_product = nullptr;
    QWidget *m_fieldsBox = nullptr;
    QLabel *m_noStock = nullptr;
    QHash<QString, LimitedTextEdit *> m_fields;
    QHash<QString, QLabel *> m_labels;
};

// Opens the dialog over context and waits until it closes.
QCoro::Task<> runSerialInitialize(QWidget *context, std::shared_ptr<Api> api, CompactList candidates,
                                  Session *session = nullptr);
