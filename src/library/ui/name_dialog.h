// TNameDialog: asks for the name of an internal playlist ("Save Media
// Library"), for saving the library under it or renaming a saved one. The
// owner's Accept answers why a name cannot be used; the dialog then stays
// open and shows the reason.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TNameDialog : public QWidget {
    Q_OBJECT
public:
    explicit TNameDialog(QWidget* owner);

    // Returns the reason a name was refused, or empty when it was used.
    std::function<QString(const QString& name)> Accept;

    // `englishTitle` is the caption's English default; it follows the language.
    void ShowFor(const char* englishTitle, const QString& initialName);
    void SaveClick();
    QLineEdit* EditName() const { return m_edit; }
    QLabel* Problem() const { return m_problem; }
    QPushButton* saveButton() const { return m_save; }

private:
    QWidget* m_owner;
    QLabel* m_caption;
    QLineEdit* m_edit;
    QLabel* m_problem;
    QPushButton* m_save;
};
