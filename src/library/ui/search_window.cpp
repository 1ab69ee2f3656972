/*
 * A frameless, always-on-top tool window for searching the library. It has a text field, twelve
 * radio buttons that pick a field number, and Search, Cancel and Hide buttons. It does no
 * searching itself; it only calls OnSearch. Each user edit calls it with next false. Search or
 * Return call it with next true. Empty text never reaches it. FieldNumber and SetFieldNumber map
 * the 1-based field numbers to the buttons, and ShowSearch resizes, centres and focuses the window
 * each time it opens.
 */
#include "library/ui/search_window.h"
#include "app/language.h"
#include "app/ui/lang_labels.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

TFormSearchML::TFormSearchML(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FormSearchML"));
    LangEnglish(this, "MediaLib", "Find", TLangRole::Title);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(LangEnglish(new QLabel(this), "MediaLib", "Find"), 1);
    auto* hide = LangEnglish(new QPushButton(this), "MediaLib", "Hide");
    hide->setObjectName(QStringLiteral("btnHide"));
    top->addWidget(hide);
    layout->addLayout(top);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("SearchText"));
    m_text->setMaxLength(128);
    layout->addWidget(m_text);
    auto* group = LangEnglish(new QGroupBox(this), "MediaLib", "Search for");
    auto* grid = new QGridLayout(group);
    // The captions are the window's own ("Lenght" as it always read).
    const char* const captions[12] = {"Album",    "Artist",    "Title",     "Lenght",
                                      "Track",    "Genre",     "Filename",  "File Path",
                                      "File Ext", "File Size", "File Date", "Year"};
    for (int i = 0; i < 12; ++i) {
        m_fields[i] = LangEnglish(new QRadioButton(group), "MediaLib", captions[i]);
        // Object names Field1..Field12 match the numbers FieldNumber returns.
        m_fields[i]->setObjectName(QStringLiteral("Field%1").arg(i + 1));
        // Four per row: index 5 lands in row 1, column 1.
        grid->addWidget(m_fields[i], i / 4, i % 4);
    }
    // One button is checked from the start, so FieldNumber yields 1 rather than 13 until the user
    // picks another.
    m_fields[0]->setChecked(true);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    m_search = LangEnglish(new QPushButton(this), "MediaLib", "Search");
    m_search->setObjectName(QStringLiteral("btnSearch"));
    m_search->setDefault(true);
    auto* cancel = LangEnglish(new QPushButton(this), "MediaLib", "Cancel");
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(m_search);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_search, &QPushButton::clicked, this, &TFormSearchML::SearchClick);
    connect(m_text, &QLineEdit::returnPressed, this, &TFormSearchML::SearchClick);
    // textEdited fires only on user edits, so the clear() in ShowSearch never starts a search.
    connect(m_text, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (OnSearch && !text.isEmpty())
            OnSearch(text, FieldNumber(), false);
    });
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
    connect(hide, &QPushButton::clicked, this, &QWidget::hide);
}

int TFormSearchML::FieldNumber() const {
    for (int i = 0; i < 12; ++i)
        if (m_fields[i]->isChecked())
            return i + 1;
    return 13;
}

void TFormSearchML::SetFieldNumber(int field) {
    // Numbers outside 1..12, such as 13, leave the current choice unchanged.
    if (field >= 1 && field <= 12)
        m_fields[field - 1]->setChecked(true);
}

void TFormSearchML::ShowSearch() {
    m_text->clear();
    // The size is settled first so that rect() below is the final one used for centring.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
    m_text->setFocus();
}

void TFormSearchML::SearchClick() {
    if (OnSearch && !m_text->text().isEmpty())
        OnSearch(m_text->text(), FieldNumber(), true);
}
