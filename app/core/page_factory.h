#pragma once

#include <QString>

#include "core/page_context.h"
#include "core/shell_pages.h"

class QWidget;

// Builds the page object for a page key with the values and callbacks the page takes.
namespace page_factory {

// The identity that decides, with the page class, whether a redraw keeps a page's state.
QString identityFor(shell_pages::PageClass pageClass, const QString &key, const PageContext &context);

QWidget *build(shell_pages::PageClass pageClass, const QString &key, const PageContext &context);

}  // namespace page_factory
