// The main window used until the player's own main window is part of the
// program: skinned title bar (with the Debug button when asked for), the
// display, and the names handed over on the command line.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class TTitleBar;

class TMainPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit TMainPlaceholder(bool showDebugButton);
    void AddCommandLineItem(const QString& name);
    QStringList items() const;
    std::function<void()> OnDebugButton;

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void RetranslateTexts();
    TTitleBar* m_title;
    QLabel* m_marquee;
    QLabel* m_itemsCaption;
    QListWidget* m_items;
};
