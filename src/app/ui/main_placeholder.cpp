#include "app/ui/main_placeholder.h"

#include "app/language.h"
#include "app/messages.h"
#include "app/ui/title_bar.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TMainPlaceholder::TMainPlaceholder(bool showDebugButton)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("TKestrune");
    setWindowTitle(Msg("SApplicationName"));
    resize(420, 300);

    m_title = new TTitleBar(this, Msg("SApplicationName"));
    if (showDebugButton) {
        QPushButton* debug = m_title->AddButton("btnDebug", "Debug", "Debug");
        // The callback is looked up at click time, so it may be assigned after construction or
        // left empty.
        connect(debug, &QPushButton::clicked, this, [this] {
            if (OnDebugButton)
                OnDebugButton();
        });
    }

    auto* display = new QFrame(this);
    display->setObjectName("Display");
    // A fixed text; nothing here updates it.
    auto* time = new QLabel("00:00:00", display);
    time->setObjectName("TimeDisplay");
    m_marquee = new QLabel(display);
    m_marquee->setObjectName("Marquee");
    auto* dl = new QVBoxLayout(display);
    dl->addWidget(time);
    dl->addWidget(m_marquee);

    m_itemsCaption = new QLabel(this);
    m_itemsCaption->setObjectName("Caption");
    m_items = new QListWidget(this);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 10);
    body->addWidget(display);
    body->addWidget(m_itemsCaption);
    // The stretch gives the list all extra height.
    body->addWidget(m_items, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addLayout(body);

    // Called once here so the texts exist before any language change. The connection ends with
    // this window.
    RetranslateTexts();
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this,
            &TMainPlaceholder::RetranslateTexts);
}

void TMainPlaceholder::RetranslateTexts() {
    m_title->setCaption(Msg("SApplicationName"));
    // The idle text of the scrolling title.
    m_marquee->setText(Msg("SFullApplicationName") + ' ' + Msg("SBy") + ": Korvanel ---");
    m_itemsCaption->setText(LangText("TMain", "lblItems", "Command-line items"));
}

void TMainPlaceholder::AddCommandLineItem(const QString& name) {
    // Names are added in call order, and duplicates are kept.
    m_items->addItem(name);
}

QStringList TMainPlaceholder::items() const {
    QStringList l;
    for (int i = 0; i < m_items->count(); ++i)
        l << m_items->item(i)->text();
    return l;
}

void TMainPlaceholder::closeEvent(QCloseEvent* e) {
    // Every close is accepted, and closed() follows each one.
    e->accept();
    Q_EMIT closed();
}
