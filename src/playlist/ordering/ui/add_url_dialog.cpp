/*
 * Builds the Add Url tool window and runs its one action. The typed text goes through CheckAddUrl,
 * and a refusal is shown through ShowMessage with the dialog left open. An accepted address is
 * passed to AddAddress and pushed to the front of the recent list, and the dialog is hidden. The
 * recent list feeds the address completer; a file-system completer takes over while the text
 * starts with "/".
 */
#include "playlist/ordering/ui/add_url_dialog.h"

#include "app/messages.h"
#include "app/ui/lang_labels.h"
#include "app/ui/notice_box.h"
#include "app/ui/title_bar.h"
#include "playlist/ordering/add_url_rules.h"

#include <QCompleter>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {
// Cap on the recent addresses kept, applied both when one is added and when a list is given.
constexpr int RecentLimit = 50;
}

TAddUrl::TAddUrl(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("AddUrl"));
    Lang(this, "AddUrl", "Caption", "Add Url", TLangRole::Title);
    setMinimumWidth(282);
    setMinimumHeight(168);
    setMaximumHeight(175);
    resize(282, 170);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 4);
    auto* title = new TTitleBar(this, QStringLiteral("Add Url"), false);
    // The title bar's own close handling is cut off so its button only hides the dialog, like
    // Cancel, and the widget is kept for reuse.
    disconnect(title->closeButton(), nullptr, this, nullptr);
    connect(title->closeButton(), &QPushButton::clicked, this, &QWidget::hide);
    layout->addWidget(title);
    Lang(title->findChild<QLabel*>(QStringLiteral("TitleText")), "AddUrl", "Caption", "Add Url");

    layout->addWidget(Lang(new QLabel(this), "AddUrl", "lblEnterUrl", "Enter url :"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edUrl"));
    layout->addWidget(m_edit);
    auto* examples = new QLabel(QStringLiteral("http://www.example.com/music/song.mp3\n"
                                               "http://radio.example.com:8000/listen.pls"),
                                this);
    examples->setObjectName(QStringLiteral("lblExamples"));
    layout->addWidget(examples);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_add = new QPushButton(QStringLiteral("Add Url"), this);
    m_add->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);
    layout->addLayout(buttons);
    AdoptCaptions(this, "AddUrl");

    m_recent = new QStringListModel(this);
    m_addressCompleter = new QCompleter(m_recent, this);
    m_addressCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    m_addressCompleter->setCompletionMode(QCompleter::PopupCompletion);
    auto* files = new QFileSystemModel(this);
    files->setRootPath(QString());
    m_fileCompleter = new QCompleter(files, this);
    m_fileCompleter->setCompletionMode(QCompleter::PopupCompletion);
    m_edit->setCompleter(m_addressCompleter);

    connect(m_edit, &QLineEdit::textEdited, this, &TAddUrl::ChooseCompleter);
    connect(m_edit, &QLineEdit::returnPressed, this, &TAddUrl::AddUrlClick);
    connect(m_add, &QPushButton::clicked, this, &TAddUrl::AddUrlClick);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::hide);

    ShowMessage = [this](const QString& text) { ShowNoticeBox(this, windowTitle(), text); };
}

void TAddUrl::ChooseCompleter(const QString& text) {
    QCompleter* wanted = text.startsWith(u'/') ? m_fileCompleter : m_addressCompleter;
    // Checked on every edit; the completer is replaced only when the kind of text changes, such as
    // when a leading "/" is typed or removed.
    if (m_edit->completer() != wanted)
        m_edit->setCompleter(wanted);
}

void TAddUrl::ShowDialog() {
    if (isVisible())
        return;
    m_edit->setText(QStringLiteral("http://"));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres on the primary screen's free area, not on the owner; with no screen, the last
        // position stays.
        move(area.center() - rect().center());
    }
    show();
    raise();
    activateWindow();
    m_edit->setFocus();
}

void TAddUrl::AddUrlClick() {
    const TAddUrlCheck check = CheckAddUrl(m_edit->text());
    switch (check.result) {
    case TAddUrlCheck::EnterUrl:
        if (ShowMessage)
            ShowMessage(Msg("SEnterUrl"));
        return;
    case TAddUrlCheck::InvalidUrl:
        if (ShowMessage)
            ShowMessage(MsgF("SInvalidUrl", check.address));
        return;
    case TAddUrlCheck::Add:
        break;
    }
    if (AddAddress)
        AddAddress(check.address);
    QStringList recent = m_recent->stringList();
    // Removing the address before prepending keeps one copy, now first; the oldest beyond 50 are
    // dropped.
    recent.removeAll(check.address);
    recent.prepend(check.address);
    while (recent.size() > RecentLimit)
        recent.removeLast();
    m_recent->setStringList(recent);
    // Cleared only after a successful add; the refusals above return with the text left for
    // correction.
    m_edit->clear();
    hide();
}

void TAddUrl::SetRecentAddresses(const QStringList& addresses) {
    QStringList recent;
    // Keeps the first copy of each address in the given order and stops taking new ones at 50.
    for (const QString& a : addresses)
        if (!recent.contains(a) && recent.size() < RecentLimit)
            recent << a;
    m_recent->setStringList(recent);
}

QStringList TAddUrl::RecentAddresses() const {
    return m_recent->stringList();
}
