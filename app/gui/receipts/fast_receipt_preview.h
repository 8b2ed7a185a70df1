#pragma once

#include <QScrollArea>

#include "base/util/json.h"

// The quick on-screen rendering of a receipt data map, shown by the receipt dialog before (or
// instead of) the laid-out PDF: a paper-like column that scrolls when it is taller than its
// space. It shows the amounts exactly as the map holds them.
class FastReceiptPreview : public QScrollArea {
    Q_OBJECT
public:
    explicit FastReceiptPreview(const Json &data, QWidget *parent = nullptr);

    // The texts shown, top to bottom, one per row (for accessibility and tests).
    QStringList texts() const;
    bool showsBusinessLogo() const { return m_businessLogo; }

private:
    QStringList m_texts;
    bool m_businessLogo = false;
};
