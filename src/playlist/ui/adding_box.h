// The box shown over the list while a folder is scanned: a caption, the
// folder being added, an endless progress bar and "&Stop".
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

class TAddingBox : public QFrame {
    Q_OBJECT
public:
    explicit TAddingBox(QWidget* parent);
    void ShowFor(const QString& caption, const QString& folder);
    void SetFolder(const QString& folder);
    void SetStopVisible(bool visible);
    void CenterOverParent();

Q_SIGNALS:
    void stopClicked();

private:
    QLabel* m_caption;
    QLabel* m_folder;
    QPushButton* m_stop;
    QString m_fullFolder;
};
