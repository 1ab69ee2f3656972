// TBurnBox: the library's progress box while a disc is burnt — caption,
// the file being written, a 0-100 bar and "&Stop".
#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

class TBurnBox : public QFrame {
    Q_OBJECT
public:
    explicit TBurnBox(QWidget* parent);
    void ShowFor(const QString& caption);
    void SetProgress(const QString& file, int percent);
    QLabel* FileLabel() const { return m_file; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* StopButton() const { return m_stop; }

Q_SIGNALS:
    void stopClicked();

private:
    QLabel* m_caption;
    QLabel* m_file;
    QProgressBar* m_bar;
    QPushButton* m_stop;
};
