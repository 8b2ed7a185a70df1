/*
 * Runs one download per press and keeps the button's look in step with it. A click calls download,
 * which sets the busy state, awaits the subclass's fetch, reports what it throws and clears the
 * busy state again.
 */
#include "gui/receipts/pdf_download_button.h"

#include "gui/kit/apply_theme.h"
#include "gui/kit/message_bar.h"
#include "print/fonts/icon_font.h"

namespace {

constexpr char32_t PdfGlyph = 0xe415;  // picture_as_pdf

}  // namespace

PdfDownloadButton::PdfDownloadButton(std::shared_ptr<Api> api, QString label, const char *variant,
                                     DescribeFunction describe, QWidget *parent)
    : QPushButton(parent), m_api(std::move(api)), m_label(std::move(label)),
      m_describe(describe ? std::move(describe) : describeFunction())
{
    setProperty(ThemeRole::ButtonVariant, QString::fromLatin1(variant));
    setIcon(IconFont::icon(PdfGlyph, themeOf(this).scheme.primary));
    setAutoDefault(false);
    // Also gives the button its first text and accessible name, since the base class was
    // constructed without a label.
    setBusy(false);
    connect(this, &QPushButton::clicked, this, [this] { download(); });
}

void PdfDownloadButton::setBusy(bool busy)
{
    m_busy = busy;
    setText(busy ? QStringLiteral("Preparing…") : m_label);
    setAccessibleName(text());
    setEnabled(!busy);
}

QCoro::Task<> PdfDownloadButton::download()
{
    // Disabling the button stops clicks only; this check also covers direct calls of download
    // during a running one.
    if (m_busy || !m_api)
        co_return;
    QPointer<PdfDownloadButton> self(this);
    const DescribeFunction describe = m_describe;
    setBusy(true);
    try {
        QCoro::Task<> fetching = fetch(self);
        co_await std::move(fetching);
    } catch (...) {
        // If the button went during the fetch, the failure is dropped, as there is no widget left
        // to show it on.
        if (self)
            message(self, describe(std::current_exception()));
    }
    if (self)
        setBusy(false);
}
