// The "Extensions" page: a check box per associable extension in four
// columns of ten, "Select all", "Deselect", "Apply" and the icon chooser.
#pragma once

#include <QMap>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

class TExtensionsPage : public QWidget {
    Q_OBJECT
public:
    explicit TExtensionsPage(QWidget* parent = nullptr);
    void Retranslate();

    // Extension ("mp3") to its box. The boxes and the icon's picture are
    // made when first needed (the page shown, a state asked for): the options
    // window is made at every start and mostly never opened.
    const QMap<QString, QCheckBox*>& boxes();
    QMap<QString, bool> CheckedState();
    void SelectAll(bool on);

    QPushButton* selectAll;
    QPushButton* deselect;
    QPushButton* apply;
    QSlider* icon;
    QLabel* iconPicture;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void MakeBoxes();

    QMap<QString, QCheckBox*> m_boxes;
    QGridLayout* m_grid;
    QGroupBox* m_iconGroup;
};
