#include "gui/memberships/membership_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "base/desk_kit/desk_write.h"
#include "base/memberships/membership_desk.h"
#include "base/net/api.h"
#include "base/util/format_error.h"
#include "gui/kit/desk_write_dialog.h"

namespace {

QPointer<DeskWriteDialog> g_open;

// The platform answers a write with the record it wrote; a reply of another form may come from
// something between us and the platform, so it proves nothing and the outcome stays open.
void checkReply(const Json &body, const Json &reply)
{
    const Json &sent = json::at(body, "id");
    if (!reply.is_object() || (sent.is_string() && json::at(reply, "id") != sent))
        throw FormatError(QStringLiteral("The reply did not confirm this request, so it may or may not have been "
                                         "recorded."));
}

template <typename Control>
Control *labelled(DeskWriteDialog &dialog, const QString &text, Control *control)
{
    auto *label = new QLabel(text, &dialog);
    label->setBuddy(control);
    control->setAccessibleName(text);
    control->setProperty("membershipLabel", QVariant::fromValue(label));
    dialog.fields()->addWidget(label);
    dialog.fields()->addWidget(control);
    dialog.addLockable(control);
    return control;
}

}  // namespace

QCoro::Task<bool> runMembershipForm(QWidget *page, MembershipDesk *desk, MembershipForm form)
{
    const QPointer<QWidget> pageAlive(page);
    const QPointer<MembershipDesk> deskAlive(desk);
    DeskWriteTexts texts;
    texts.retryLine = QStringLiteral("Retry preserves this request. Close and reopen to edit.");
    const std::shared_ptr<DeskWrite> write = DeskWrite::create(WritePolicy::KeepUntilClosed, texts);
    auto *dialog = new DeskWriteDialog(page, form.title, write, 560);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setClosesOnOutsideTap(false);
    QLabel *heading = dialog->addText(form.title);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    heading->setFont(bold);
    const std::function<Json()> builder = form.fill(*dialog, write->clientId());
    // Sized for its fields once they are in, up to a height that leaves the page in sight.
    dialog->resize(dialog->width(), qMin(640, dialog->fields()->sizeHint().height() + 170));
    const std::shared_ptr<Api> api = desk->api();
    const QString path = form.path;
    const bool put = form.put;
    dialog->setSubmit([write, builder, api, path, put]() -> QCoro::Task<bool> {
        QCoro::Task<bool> submitting = write->submit(builder, [api, path, put](Json body) -> QCoro::Task<Json> {
            Json reply;
            if (put) {
                QCoro::Task<HttpReply> sending = api->client().sendJson("PUT", path, body);
                reply = (co_await std::move(sending)).json();
            } else {
                QCoro::Task<Json> sending = api->post(path, body);
                reply = co_await std::move(sending);
            }
            checkReply(body, reply);
            co_return reply;
        });
        co_return co_await std::move(submitting);
    });
    dialog->redraw();
    g_open = dialog;
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    if (pageAlive && deskAlive) {
        QCoro::Task<> following = desk->afterDialog();
        co_await std::move(following);
    }
    co_return result == QDialog::Accepted;
}

DeskWriteDialog *openMembershipForm()
{
    return g_open.data();
}

namespace membership_inputs {

QLineEdit *line(DeskWriteDialog &dialog, const QString &label, const QString &value, bool number)
{
    auto *input = labelled(dialog, label, new QLineEdit(value, &dialog));
    if (number)
        input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return input;
}

QComboBox *choice(DeskWriteDialog &dialog, const QString &label, const Json &records,
                  const std::function<QString(const Json &)> &name, const QString &chosen)
{
    auto *box = new QComboBox(&dialog);
    for (const Json &record : records)
        box->addItem(name(record), json::textAt(record, "id"));
    box->setCurrentIndex(chosen.isEmpty() ? -1 : box->findData(chosen));
    return labelled(dialog, label, box);
}

QCheckBox *check(DeskWriteDialog &dialog, const QString &label, bool checked)
{
    auto *box = new QCheckBox(label, &dialog);
    box->setAccessibleName(label);
    box->setChecked(checked);
    dialog.fields()->addWidget(box);
    dialog.addLockable(box);
    return box;
}

QLabel *labelOf(QWidget *control)
{
    return control->property("membershipLabel").value<QLabel *>();
}

QString chosenId(const QComboBox *choice)
{
    return choice->currentIndex() < 0 ? QString() : choice->currentData().toString();
}

}  // namespace membership_inputs
