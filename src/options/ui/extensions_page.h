// The "Extensions" page: a check box per associable extension in four
// columns of ten, "Select all", "Deselect", "Apply" and the icon chooser.
#pragma once

#include <QMap>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

class TExtensionsPage : public QWidget {
    Q_OBJECT
public:
    explicit TExtensionsPage(QWidget* parent = nullptr);
    void Retranslate();

    // Extension ("mp3") to its box.
    const QMap<QString, QCheckBox*>& boxes() const { return m_boxes; }
    QMap<QString, bool> CheckedState() const;
    void SelectAll(bool on);

    QPushButton* selectAll;
    QPushButton* deselect;
    QPushButton* apply;
    QSlider* icon;
    QLabel* iconPicture;

private:
    QMap<QString, QCheckBox*> m_boxes;
    QGroupBox* m_iconGroup;
};
