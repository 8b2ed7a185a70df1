#pragma once

#include "gui/records/sheet_dialog.h"

#include <qcoro/qcorotask.h>

#include <memory>

class Api;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class ReceiptSettingsState;

// "This checkout’s receipts": the paper, the after-sale action and the installed printer of
// this till, for the current server and business on this installation, with a test print of
// the unsaved choices. Nothing is stored before "Save settings"; a tap outside closes it.
class ReceiptSettingsDialog : public SheetDialog {
    Q_OBJECT
public:
    ReceiptSettingsDialog(std::shared_ptr<Api> api, QWidget *parent);
    ~ReceiptSettingsDialog() override;

    ReceiptSettingsState &state() const { return *m_state; }
    void start();

    QComboBox *paperBox() const { return m_paper; }
    QComboBox *actionBox() const { return m_action; }
    QCheckBox *directSwitch() const { return m_direct; }
    QPushButton *choosePrinterButton() const { return m_choosePrinter; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString messageText() const;
    QString printerText() const;

public Q_SLOTS:
    void done(int result) override;

private:
    void render();
    QCoro::Task<> save();

    ReceiptSettingsState *m_state = nullptr;
    QComboBox *m_paper = nullptr;
    QComboBox *m_action = nullptr;
    QCheckBox *m_direct = nullptr;
    QLabel *m_printer = nullptr;
    QPushButton *m_choosePrinter = nullptr;
    QPushButton *m_test = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

// Opens the till receipt settings over the calling screen; completes when they are closed.
QCoro::Task<> openReceiptSettings(QWidget *context, std::shared_ptr<Api> api);
