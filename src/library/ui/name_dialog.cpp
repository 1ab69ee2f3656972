/*
 * A frameless, always-on-top tool window that asks for an internal playlist name. ShowFor sets the
 * caption, fills the edit and centres the window over its owner. Save, or Enter in the edit,
 * passes the text to Accept, which returns an empty string to accept or a reason that is shown in
 * red while the window stays open. Cancel and Hide close it without calling Accept.
 */
#include "library/ui/name_dialog.h"
#include "app/ui/lang_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The owner is kept so that ShowFor can centre the window over it.
TNameDialog::TNameDialog(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_owner(owner) {
    setObjectName(QStringLiteral("NameDialog"));
    LangEnglish(this, "MediaLib", "Save Media Library", TLangRole::Title);
    setMinimumSize(400, 84);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_caption = LangEnglish(new QLabel(this), "MediaLib", "Save Media Library");
    auto* hide = LangEnglish(new QPushButton(this), "MediaLib", "Hide");
    hide->setObjectName(QStringLiteral("btnHide"));
    top->addWidget(m_caption, 1);
    top->addWidget(hide);
    layout->addLayout(top);
    auto* row = new QHBoxLayout;
    row->addWidget(LangEnglish(new QLabel(this), "MediaLib", "Internal playlist name :"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("EditName"));
    row->addWidget(m_edit, 1);
    layout->addLayout(row);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("NameProblem"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #e04040;"));
    m_problem->hide();
    layout->addWidget(m_problem);
    auto* buttons = new QHBoxLayout;
    m_save = LangEnglish(new QPushButton(this), "MediaLib", "Save");
    m_save->setObjectName(QStringLiteral("btnSave"));
    auto* cancel = LangEnglish(new QPushButton(this), "MediaLib", "Cancel");
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &TNameDialog::SaveClick);
    connect(m_edit, &QLineEdit::returnPressed, this, &TNameDialog::SaveClick);
    // Hiding leaves the typed text in place; the next ShowFor overwrites it.
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
    connect(hide, &QPushButton::clicked, this, &QWidget::hide);
}

void TNameDialog::ShowFor(const char* englishTitle, const QString& initialName) {
    LangEnglish(m_caption, "MediaLib", englishTitle);
    LangEnglish(this, "MediaLib", englishTitle, TLangRole::Title);
    m_edit->setText(initialName);
    m_problem->hide();
    // The size is fixed first so that rect() is current: with the owner's centre at (500,300) and
    // the dialog's rect centre at (200,42), the window moves to (300,258).
    adjustSize();
    if (m_owner)
        move(m_owner->geometry().center() - rect().center());
    show();
    raise();
    activateWindow();
    m_edit->setFocus();
}

void TNameDialog::SaveClick() {
    // With no Accept set, the problem is empty, so every name is accepted.
    const QString problem = Accept ? Accept(m_edit->text()) : QString();
    if (!problem.isEmpty()) {
        m_problem->setText(problem);
        m_problem->show();
        m_edit->setFocus();
        return;
    }
    // The edit is cleared only after Accept has taken the name.
    m_edit->clear();
    m_problem->hide();
    hide();
}
