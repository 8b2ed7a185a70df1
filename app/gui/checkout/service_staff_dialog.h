#pragma once

#include <QDialog>
#include <QString>

#include <optional>

#include "base/util/json.h"

// "Who performed this service?": one entry per staff member the platform allows to be credited
// with the service; choosing one closes the dialog with that member's id.
class ServiceStaffDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *kNoStaffText =
        "No eligible configured staff is available. Ask your supervisor to review the service "
        "assignment.";

    ServiceStaffDialog(const Json &options, QWidget *parent);

    const std::optional<QString> &chosenId() const { return m_chosen; }

private:
    std::optional<QString> m_chosen;
};
