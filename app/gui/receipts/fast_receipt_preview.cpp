/*
 * Draws receipt data as a column of labels on a white sheet inside a scroll area. The constructor
 * does all the work: it takes the rows from fastReceiptRows in order, turns each into a widget
 * according to its kind and collects the texts as it goes. Spacing and fonts are set per row,
 * while colours come from one style sheet on the paper, matched by object name and by the muted
 * property. Nothing updates the preview later, so other data needs a new one.
 */
#include "gui/receipts/fast_receipt_preview.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "gui/kit/brand_logo.h"
#include "base/receipts/fast_receipt_content.h"

namespace {

using Kind = FastReceiptRow::Kind;

// Logo heights are in logical pixels; logoLabel scales the business logo up for the screen's pixel
// ratio.
constexpr int BusinessLogoHeight = 56;
constexpr int BrandLogoHeight = 30;

// A receipt reads as paper in either display mode, so its colours are its own.
const char *PaperStyle =
    "QWidget#receiptPaper { background-color: #ffffff; border: 1px solid #dedbe3; border-radius: 14px; }"
    "QWidget#receiptPaper QLabel { color: #1d1b20; background: transparent; }"
    "QWidget#receiptPaper QLabel[muted=\"true\"] { color: #5f5b66; }"
    "QWidget#receiptPaper QFrame#receiptRule { border: none; border-top: 1px dashed #b9b5bf;"
    " min-height: 1px; max-height: 1px; }";

// A pixelSize of 0 keeps the label's default size. The text is set to plain format so that markup
// characters in a shop or product name appear as typed, and it wraps because the preview has no
// horizontal scroll bar.
QLabel *textLabel(const QString &text, QWidget *parent, int pixelSize = 0,
                  QFont::Weight weight = QFont::Normal, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    // The dashed line comes from the receiptRule selector in PaperStyle; without this name the
    // frame would draw nothing.
    line->setObjectName(QStringLiteral("receiptRule"));
    line->setFrameShape(QFrame::NoFrame);
    return line;
}

// The logo scaled to the given height; null when the bytes are not an image.
QLabel *logoLabel(const QByteArray &bytes, QWidget *parent)
{
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return nullptr;
    // The picture is scaled in device pixels and then marked with the ratio, so it stays sharp at
    // its logical size. At a ratio of 2 it is scaled to 112 pixels and shown 56 high.
    const qreal ratio = parent->devicePixelRatioF();
    QPixmap picture = QPixmap::fromImage(
        image.scaledToHeight(qRound(BusinessLogoHeight * ratio), Qt::SmoothTransformation));
    picture.setDevicePixelRatio(ratio);
    auto *label = new QLabel(parent);
    label->setPixmap(picture);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(QStringLiteral("Business logo"));
    return label;
}

}  // namespace

FastReceiptPreview::FastReceiptPreview(const Json &data, QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("fastReceiptPreview"));
    setAccessibleName(QStringLiteral("Receipt preview"));
    // Together with the hidden horizontal bar this makes the paper follow the width of the view,
    // so long texts wrap and the column grows downwards.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Created without a parent; setWidget at the end takes ownership.
    auto *paper = new QWidget;
    paper->setObjectName(QStringLiteral("receiptPaper"));
    paper->setAttribute(Qt::WA_StyledBackground);
    paper->setStyleSheet(QString::fromLatin1(PaperStyle));
    auto *column = new QVBoxLayout(paper);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(4);

    for (const FastReceiptRow &row : fastReceiptRows(data)) {
        // Cases that end in continue skip the append after the switch, because logos and dividers
        // have no text to report. Cases that end in break add their row's text to m_texts.
        switch (row.kind) {
        case Kind::BusinessLogo:
            // Bytes that do not load as an image leave no gap in the column, and the flag stays
            // false.
            if (QLabel *logo = logoLabel(row.image, paper)) {
                column->addWidget(logo);
                m_businessLogo = true;
            }
            continue;
        case Kind::BusinessName:
            column->addWidget(textLabel(row.text, paper, 20, QFont::Bold, Qt::AlignHCenter));
            break;
        case Kind::Address:
            column->addWidget(textLabel(row.text, paper, 0, QFont::Normal, Qt::AlignHCenter));
            break;
        case Kind::Reference:
            column->addSpacing(6);
            column->addWidget(textLabel(row.text, paper, 0, QFont::Medium));
            break;
        case Kind::BranchAndCashier: {
            QLabel *label = textLabel(row.text, paper);
            // Selects the grey text colour of the muted rule in PaperStyle.
            label->setProperty("muted", true);
            column->addWidget(label);
            break;
        }
        case Kind::Divider:
            column->addSpacing(6);
            column->addWidget(rule(paper));
            column->addSpacing(6);
            continue;
        case Kind::ItemName:
            column->addSpacing(5);
            column->addWidget(textLabel(row.text, paper, 0, QFont::DemiBold));
            break;
        case Kind::ItemDetail: {
            QLabel *label = textLabel(row.text, paper);
            label->setProperty("muted", true);
            column->addWidget(label);
            column->addSpacing(5);
            break;
        }
        case Kind::Total:
            column->addWidget(textLabel(row.text, paper, 22, QFont::Bold));
            column->addSpacing(4);
            break;
        case Kind::Payment:
        case Kind::Change:
            column->addWidget(textLabel(row.text, paper));
            break;
        case Kind::Footer:
            column->addSpacing(12);
            column->addWidget(textLabel(row.text, paper, 0, QFont::Normal, Qt::AlignHCenter));
            column->addSpacing(12);
            break;
        case Kind::BrandLogo:
            column->addSpacing(8);
            column->addWidget(new BrandLogo(BrandLogoHeight, paper), 0, Qt::AlignHCenter);
            continue;
        }
        m_texts.append(row.text);
    }
    // On a receipt shorter than the view the spare height gathers below the last row instead of
    // spreading between the rows.
    column->addStretch(1);
    setWidget(paper);
}

QStringList FastReceiptPreview::texts() const
{
    return m_texts;
}
