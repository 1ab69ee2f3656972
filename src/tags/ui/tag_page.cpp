/*
 * Base of the tag editor pages: a vertical layout with a form above a row of buttons. Every page
 * gets Previous and Next; editable pages also get Save and Remove. Subclasses append captioned
 * rows with AddEdit, AddMemo and AddInfo. Info labels carry the dynamic property "info", so Clear
 * can pick them out from the caption labels and reset only them to Unfilled.
 */
#include "tags/ui/tag_page.h"

#include "app/ui/lang_labels.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// On a read-only page btnSave and btnRemove stay null, which is why SetEditButtonsEnabled tests
// them.
TTagPage::TTagPage(bool editable, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    form_ = new QFormLayout;
    layout->addLayout(form_);
    // The stretch keeps the form at the top and the buttons at the bottom.
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    btnPrevious = new QPushButton(QStringLiteral("Previous"), this);
    btnPrevious->setObjectName("btnPrevious");
    btnNext = new QPushButton(QStringLiteral("Next"), this);
    btnNext->setObjectName("btnNext");
    buttons->addWidget(btnPrevious);
    buttons->addWidget(btnNext);
    buttons->addStretch(1);
    if (editable) {
        btnSave = new QPushButton(QStringLiteral("Save"), this);
        btnSave->setObjectName("btnSave");
        btnRemove = new QPushButton(QStringLiteral("Remove"), this);
        btnRemove->setObjectName("btnRemove");
        buttons->addWidget(btnSave);
        buttons->addWidget(btnRemove);
    }
    layout->addLayout(buttons);
}

QLabel* TTagPage::CaptionLabel(const QString& english) {
    auto* label = new QLabel(this);
    // A caption with no language key is set as plain English and never changes. Otherwise
    // SetLangCaption ties it to the EditTags key, so it follows the current language.
    if (CaptionKey(english).isEmpty())
        label->setText(english);
    else
        SetLangCaption(label, QStringLiteral("EditTags"), CaptionKey(english), english);
    return label;
}

void TTagPage::Clear() {
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->clear();
    for (QPlainTextEdit* m : findChildren<QPlainTextEdit*>())
        m->clear();
    for (QListWidget* l : findChildren<QListWidget*>())
        l->clear();
    for (QComboBox* c : findChildren<QComboBox*>())
        c->setCurrentIndex(0);
    // Caption labels are QLabels too, but they lack the "info" property, so their text is left
    // untouched.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->property("info").toBool())
            l->setText(Unfilled);
}

void TTagPage::SetEditButtonsEnabled(bool on) {
    if (btnSave)
        btnSave->setEnabled(on);
    if (btnRemove)
        btnRemove->setEnabled(on);
}

QLineEdit* TTagPage::AddEdit(const char* objectName, const QString& caption) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    form_->addRow(CaptionLabel(caption), edit);
    return edit;
}

QPlainTextEdit* TTagPage::AddMemo(const char* objectName, const QString& caption) {
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(objectName);
    // The 60-pixel cap keeps the comment box from taking over the form's height.
    memo->setMaximumHeight(60);
    form_->addRow(CaptionLabel(caption), memo);
    return memo;
}

QLabel* TTagPage::AddInfo(const char* objectName, const QString& caption) {
    auto* label = new QLabel(Unfilled, this);
    label->setObjectName(objectName);
    label->setProperty("info", true);
    form_->addRow(CaptionLabel(caption), label);
    return label;
}
