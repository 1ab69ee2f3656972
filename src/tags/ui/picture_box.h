// The cover of the file shown in the tag editor, with "Load picture" and
// "Remove picture". Writing goes through the tag writers (a copy replaces the
// file only when it was saved whole).
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

class TPictureBox : public QWidget {
    Q_OBJECT
public:
    explicit TPictureBox(QWidget* parent = nullptr);

    // Shows the file's embedded picture; the buttons follow whether its format keeps one.
    void ShowFile(const QString& fileName);
    void Load();
    void Remove();

    // The picture file to load; a file dialog unless replaced (tests).
    std::function<QString()> ChoosePicture;
    // How results reach the user (the editor's message box).
    std::function<void(const QString&)> ShowMessage;

    QLabel* thumbnail;
    QPushButton* btnLoad;
    QPushButton* btnRemove;

Q_SIGNALS:
    // The file's picture was written (the lists and the cover read it again).
    void pictureChanged(const QString& fileName);

private:
    void Store(const QByteArray& data, const QString& mime);
    QString m_fileName;
};
