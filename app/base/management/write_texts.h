#pragma once

#include "base/desk_kit/desk_write.h"

// The main button of the management dialogs whose body is rebuilt on every attempt: "Save",
// again "Save" after a failure (nothing is frozen), "Saving…" while a request runs.
inline DeskWriteTexts managementSaveTexts()
{
    DeskWriteTexts texts;
    texts.confirm = QStringLiteral("Save");
    texts.retry = QStringLiteral("Save");
    texts.saving = QStringLiteral("Saving…");
    return texts;
}
