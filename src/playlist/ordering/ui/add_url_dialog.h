// TAddUrl: the small always-on-top dialog in which an internet address is
// typed and added to its owner's list. The owner supplies AddAddress; the
// box completes recent addresses and, once a "/" path is typed, local files.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QCompleter;
class QLineEdit;
class QPushButton;
class QStringListModel;

class TAddUrl : public QWidget {
    Q_OBJECT
public:
    explicit TAddUrl(QWidget* parent = nullptr);

    std::function<void(const QString& address)> AddAddress;
    // Shows the message (modal by default; tests record it instead).
    std::function<void(const QString& text)> ShowMessage;

    // Shows the dialog with "http://" in the box; a visible dialog is left as it is.
    void ShowDialog();
    void AddUrlClick();
    void SetRecentAddresses(const QStringList& addresses);
    QStringList RecentAddresses() const;

    QLineEdit* edit() const { return m_edit; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void ChooseCompleter(const QString& text);

    QLineEdit* m_edit;
    QPushButton* m_add;
    QPushButton* m_cancel;
    QStringListModel* m_recent;
    QCompleter* m_addressCompleter;
    QCompleter* m_fileCompleter;
};
