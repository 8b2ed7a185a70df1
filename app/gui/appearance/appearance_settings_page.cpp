/*
 * Shows the appearance form of the AppearanceModel and passes each click and tick back to it. The
 * model calls three hooks: one redraws the page, one rebuilds the chips and tick boxes when the
 * choices on offer change, and one reports a finished save. refresh() copies the form onto the
 * widgets and never writes to the model, so the form stays the single record of what is chosen.
 * Only the typed reason lives in a widget, and save() reads it from there.
 */
#include "gui/appearance/appearance_settings_page.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/executive_header.h"
#include "base/util/format_error.h"
#include "print/fonts/icon_font.h"
#include "gui/kit/message_bar.h"
#include "gui/kit/scrolling_page.h"
#include "base/session/workspace_appearance.h"

namespace {

// Chips fill the grid row by row: index 5 goes to row 5 / 4 = 1, column 5 % 4 = 1.
constexpr int ChipColumns = 4;
// Must match the attribute in chipStyle()'s selectors. The Save and Reload buttons sit in the same
// card without it, so the chip rules pass them by.
constexpr const char *ChipProperty = "appearanceChip";
// Holds a chip's palette key, which is how a click and refresh() tell which accent the chip stands
// for.
constexpr const char *AccentKey = "accentKey";
constexpr const char *WidgetKey = "widgetKey";

// The chips' own rules, in the colours of the theme the page is shown in; the page restyles
// them when a new theme (display mode, accent) arrives.
QString chipStyle(const AppTheme &theme)
{
    // HexArgb writes the alpha first, as in #AARRGGBB, so a part-transparent colour such as the
    // disabled text keeps its opacity.
    const auto css = [](const QColor &colour) { return colour.name(QColor::HexArgb); };
    const auto rgba = [](const QColor &colour) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
    };
    // A checked chip has a border 1px thicker and padding 1px smaller on each side (1 + 14 = 2 +
    // 13), so choosing it does not shift its neighbours.
    return QStringLiteral(
               "QPushButton[appearanceChip=\"true\"] { background-color: transparent; color: %1;"
               " border: 1px solid %2; border-radius: 17px; padding: 6px 14px; min-width: 0px;"
               " min-height: 22px; font-weight: 600; text-align: left; }"
               "QPushButton[appearanceChip=\"true\"]:hover { border-color: %3; }"
               "QPushButton[appearanceChip=\"true\"]:checked { background-color: %4;"
               " border: 2px solid %3; padding: 5px 13px; }"
               "QPushButton[appearanceChip=\"true\"]:disabled { color: %5; }")
        .arg(css(theme.text), css(theme.scheme.outline), css(theme.scheme.primary),
             rgba(withOpacity(theme.scheme.primary, 0.12)), css(withOpacity(theme.text, 0.38)));
}

// The pixmap is 32 pixels wide at ratio 2, so the painter works in a 16 by 16 space. The circle
// stops 1 short of each edge, leaving room for the half of the 1.5 wide outline that falls outside
// it.
QIcon colourDot(quint32 colour)
{
    const int size = 16;
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
    painter.setBrush(QColor::fromRgba(colour));
    painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return QIcon(pixmap);
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    label->setAccessibleName(text);
    return label;
}

// Deletes the widgets at once, not later, so it must not run from a signal of a widget in this
// layout. Widgets inside a nested layout would not be reached.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

}  // namespace

// The hooks capture the page and use widgets that the body creates, so load() comes last, once all
// of them exist. The refresh() before it sets the first state, in which the card stays hidden
// until the form has loaded.
AppearanceSettingsPage::AppearanceSettingsPage(std::shared_ptr<Api> api, DescribeFunction describe,
                                               Session *session, QWidget *parent)
    : QWidget(parent),
      m_model(std::move(api), std::move(describe), session, this,
              AppearanceModel::Hooks{
                  .changed = [this] {
                      showError(m_model.error());
                      refresh();
                  },
                  .choicesChanged = [this] { rebuildChoices(); },
                  .saved = [this] {
                      // The reason belongs to one saved change, so it is emptied here; after a
                      // failure the text stays in the field.
                      m_reason->clear();
                      message(this, QString::fromLatin1(SavedText));
                  },
              })
{
    setObjectName(QStringLiteral("AppearanceSettingsPage"));
    const ScrollingPage frame = scrollingPage(this, 16);
    QWidget *surface = frame.column;
    QVBoxLayout *column = frame.layout;
    column->addWidget(new ExecutiveHeader(
        QStringLiteral("TAVOLY • BUSINESS INTELLIGENCE"), QStringLiteral("Make it your workspace"),
        QStringLiteral("Choose your business accent and dashboard widgets. Permissions and financial "
                       "records remain controlled by your role."),
        surface));

    m_progress = new QProgressBar(surface);
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Loading"));
    m_progress->setVisible(false);
    column->addWidget(m_progress);

    m_error = new QLabel(surface);
    m_error->setObjectName(QStringLiteral("appearance-error"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setAccessibleName(QStringLiteral("Appearance error"));
    m_error->setVisible(false);
    column->addWidget(m_error);

    column->addWidget(buildCard());
    column->addStretch(1);

    // Needs both the card and the error label, so it cannot move above buildCard().
    paintThemeColours();
    refresh();
    load();
}

QWidget *AppearanceSettingsPage::buildCard()
{
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("appearance-card"));
    setThemeRole(m_card, ThemeRole::Card);
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(24, 24, 24, 24);
    card->setSpacing(12);

    card->addWidget(heading(QStringLiteral("Business colour"), m_card));
    m_chips = new QGridLayout;
    m_chips->setHorizontalSpacing(8);
    m_chips->setVerticalSpacing(8);
    card->addLayout(m_chips);
    m_chipGroup = new QButtonGroup(this);
    m_chipGroup->setExclusive(true);
    // buttonClicked comes from a user's click and not from setChecked(), so refresh() does not
    // lead back here. Redrawing afterwards shows the accent the form really holds.
    connect(m_chipGroup, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *chip) {
        m_model.editForm().chooseAccent(chip->property(AccentKey).toString());
        refresh();
    });

    card->addSpacing(8);
    card->addWidget(heading(QStringLiteral("Dashboard widgets"), m_card));
    m_widgetRows = new QVBoxLayout;
    m_widgetRows->setSpacing(6);
    card->addLayout(m_widgetRows);

    card->addSpacing(8);
    auto *reasonLabel = new QLabel(QStringLiteral("Reason for change"), m_card);
    m_reason = new QLineEdit(m_card);
    m_reason->setObjectName(QStringLiteral("appearance-reason"));
    m_reason->setAccessibleName(reasonLabel->text());
    reasonLabel->setBuddy(m_reason);
    card->addWidget(reasonLabel);
    card->addWidget(m_reason);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_save = new QPushButton(m_card);
    m_save->setObjectName(QStringLiteral("appearance-save"));
    m_save->setIcon(IconFont::icon(Symbol::PaintPalette, Qt::white));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    m_reload = new QPushButton(QStringLiteral("Reload saved settings"), m_card);
    m_reload->setObjectName(QStringLiteral("appearance-reload"));
    m_reload->setAccessibleName(m_reload->text());
    m_reload->setProperty(ThemeRole::ButtonVariant, QStringLiteral("outlined"));
    connect(m_reload, &QPushButton::clicked, this, [this] { load(); });
    buttons->addWidget(m_save);
    buttons->addWidget(m_reload);
    buttons->addStretch(1);
    card->addLayout(buttons);
    return m_card;
}

QString AppearanceSettingsPage::error() const
{
    return m_error->text();
}

QString AppearanceSettingsPage::reason() const
{
    return m_reason->text();
}

// Makes the chips and boxes without setting their ticks or enabled state; those come from
// refresh().
void AppearanceSettingsPage::rebuildChoices()
{
    // Old buttons leave the group as they are deleted.
    clearLayout(m_chips);
    auto addChip = [this](const QString &key, const QString &name, const std::optional<quint32> &colour) {
        auto *chip = new QPushButton(name, m_card);
        chip->setCheckable(true);
        chip->setProperty(ChipProperty, true);
        chip->setProperty(AccentKey, key);
        chip->setAccessibleName(name);
        chip->setCursor(Qt::PointingHandCursor);
        if (colour)
            chip->setIcon(colourDot(*colour));
        m_chipGroup->addButton(chip);
        // The count is read before the chip is added, so it is the chip's own index, starting at 0
        // for the default.
        const int index = m_chips->count();
        m_chips->addWidget(chip, index / ChipColumns, index % ChipColumns);
    };
    // The empty key stands for having no accent of one's own; refresh() ticks this chip when the
    // form's accent is empty.
    addChip(QString(), QStringLiteral("Industry default"), std::nullopt);
    for (const AppearanceForm::Palette &palette : form().palettes())
        addChip(palette.key, palette.name, palette.colour);

    clearLayout(m_widgetRows);
    // The boxes have just been deleted, so the list has to drop its pointers before refresh()
    // walks it again.
    m_widgetBoxes.clear();
    for (const AppearanceForm::Widget &widget : form().availableWidgets()) {
        auto *box = new QCheckBox(widget.name, m_card);
        box->setProperty(WidgetKey, widget.key);
        box->setAccessibleName(widget.name);
        // toggled also fires for setChecked(), which is why refresh() blocks the box's signals
        // while it sets the ticks.
        connect(box, &QCheckBox::toggled, this, [this, key = widget.key](bool ticked) {
            m_model.editForm().setWidget(key, ticked);
        });
        m_widgetRows->addWidget(box);
        m_widgetBoxes.append(box);
    }
}

void AppearanceSettingsPage::refresh()
{
    const AppearanceForm &shown = form();
    const bool busy = isBusy();
    // A frozen form locks the choices and the reason but not the Save button, so the same change
    // can be sent again.
    const bool editable = !busy && !shown.isFrozen();
    m_card->setVisible(shown.hasLoaded());
    for (QAbstractButton *chip : m_chipGroup->buttons()) {
        const QSignalBlocker quiet(chip);
        // An exclusive group refuses to uncheck its checked chip directly. The old chip is cleared
        // when the one with the form's accent is checked.
        chip->setChecked(chip->property(AccentKey).toString() == shown.accent());
        chip->setEnabled(editable);
    }
    for (QCheckBox *box : std::as_const(m_widgetBoxes)) {
        const QSignalBlocker quiet(box);
        box->setChecked(shown.widgets().contains(box->property(WidgetKey).toString()));
        box->setEnabled(editable);
    }
    m_reason->setEnabled(editable);
    m_save->setText(shown.isFrozen() ? QStringLiteral("Retry same change") : QStringLiteral("Save appearance"));
    m_save->setAccessibleName(m_save->text());
    m_save->setEnabled(!busy);
    m_reload->setEnabled(!busy);
    m_progress->setVisible(busy);
}

// A screen reader hears a message once: the comparison with the label's old text has to come
// before setText(). A repeat of the shown text is silent, but the same text after an empty one is
// announced again.
void AppearanceSettingsPage::showError(const QString &text)
{
    const bool announce = !text.isEmpty() && text != m_error->text();
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    if (announce) {
        QAccessibleEvent event(m_error, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

void AppearanceSettingsPage::paintThemeColours()
{
    const AppTheme theme = themeOf(this);
    // The rules sit on the card, so chips that rebuildChoices() makes later pick them up without
    // another call.
    m_card->setStyleSheet(chipStyle(theme));
    m_error->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;")
                               .arg(theme.scheme.error.name(QColor::HexArgb)));
}

// A palette change can arrive before the constructor has made the label, hence the null check. The
// style sheets are set on the card and the label, not on the page, so restyling them does not lead
// back here.
void AppearanceSettingsPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_error)
        paintThemeColours();
}

QCoro::Task<> AppearanceSettingsPage::load()
{
    QCoro::Task<> loading = m_model.load();
    co_await std::move(loading);
}

// The reason is read once at the start. refresh() disables the field while the form is busy or
// frozen, so a retry passes the same text.
QCoro::Task<> AppearanceSettingsPage::save()
{
    QCoro::Task<> saving = m_model.save(m_reason->text());
    co_await std::move(saving);
}
