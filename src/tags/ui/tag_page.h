// One page of the tag editor: a form of labelled fields and the buttons every
// page has ("Previous", "Next") or the editable pages add ("Save", "Remove").
#pragma once

#include <QString>
#include <QWidget>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TTagPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString Unfilled = QStringLiteral("-----------");

    TTagPage(bool editable, QWidget* parent = nullptr);

    // Empties every field; info labels show Unfilled again.
    virtual void Clear();
    // Reads the file into the page; false only when the file could not be read.
    virtual bool Read(const QString& fileName) = 0;
    virtual bool Save(const QString&) { return false; }
    virtual bool Remove(const QString&) { return false; }

    void SetEditButtonsEnabled(bool on);

    QPushButton* btnPrevious = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnRemove = nullptr;

protected:
    QLineEdit* AddEdit(const char* objectName, const QString& caption);
    QPlainTextEdit* AddMemo(const char* objectName, const QString& caption);
    QLabel* AddInfo(const char* objectName, const QString& caption);
    QFormLayout* form() const { return form_; }
    // A field's caption that follows the language ([EditTags] of the file).
    QLabel* CaptionLabel(const QString& english);

private:
    QFormLayout* form_;
};
