// TFormSearchML: the library's "Find" window. Typing searches as you type
// from the selected entry on; "Search" finds the next match after it,
// wrapping to the top. Which field is compared is chosen by twelve buttons.
#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;

class TFormSearchML : public QWidget {
    Q_OBJECT
public:
    explicit TFormSearchML(QWidget* parent = nullptr);

    // (text, field number, next): next = start after the selected entry.
    std::function<void(const QString& text, int field, bool next)> OnSearch;

    // 1..12: the first checked button; 13 when none is.
    int FieldNumber() const;
    void SetFieldNumber(int field);
    void ShowSearch(); // clears and focuses the text
    void SearchClick();

    QLineEdit* SearchText() const { return m_text; }
    QPushButton* searchButton() const { return m_search; }

private:
    QLineEdit* m_text;
    QRadioButton* m_fields[12] = {};
    QPushButton* m_search;
};
