/*
 * Shows the cover embedded in the current file and lets the user replace or remove it. ShowFile
 * records the file and enables Load only for an existing file whose format CanEmbedPicture
 * accepts. It enables Remove only when ReadEmbeddedPicture finds a picture. Load and Remove both
 * end in Store, which writes through WriteEmbeddedPicture, reports through ShowMessage when it is
 * set, runs ShowFile again so the thumbnail and buttons match the file, and emits pictureChanged
 * on success. ChoosePicture and ShowMessage are callbacks that may be replaced or left empty.
 */
#include "tags/ui/picture_box.h"

#include "app/language.h"
#include "tags/cover_art.h"
#include "tags/ui/tag_messages.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>

#include <QBuffer>

namespace {
constexpr int kThumbSide = 96;
// A cover of more than 16 MB is refused: it would bloat every copy of the file.
constexpr qint64 kMaxPictureBytes = 16 << 20;

// Captions come from the EditTags section of the language catalogue.
QString Text(const char* english) {
    return SectionText("EditTags", english);
}
} // namespace

TPictureBox::TPictureBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PictureBox"));
    thumbnail = new QLabel(this);
    thumbnail->setObjectName(QStringLiteral("imgCover"));
    thumbnail->setFixedSize(kThumbSide, kThumbSide);
    thumbnail->setAlignment(Qt::AlignCenter);
    thumbnail->setFrameShape(QFrame::Box);
    btnLoad = new QPushButton(this);
    btnLoad->setObjectName(QStringLiteral("btnLoadPicture"));
    btnRemove = new QPushButton(this);
    btnRemove->setObjectName(QStringLiteral("btnRemovePicture"));
    // The lambda runs once now and again on every languageChanged signal, so the button captions
    // follow the current language.
    auto retranslate = [this] {
        btnLoad->setText(Text("Load picture"));
        btnRemove->setText(Text("Remove picture"));
    };
    retranslate();
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this, retranslate);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnRemove);
    buttons->addStretch(1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(thumbnail);
    row->addLayout(buttons);
    row->addStretch(1);
    // The default chooser returns an empty string when the dialog is cancelled, and Load treats
    // that as no choice.
    ChoosePicture = [this] {
        return QFileDialog::getOpenFileName(this, Text("Load picture"), QString(),
                                            QStringLiteral("*.jpg *.jpeg *.png"));
    };
    connect(btnLoad, &QPushButton::clicked, this, &TPictureBox::Load);
    connect(btnRemove, &QPushButton::clicked, this, &TPictureBox::Remove);
    // The box starts with no file: both buttons are disabled and the thumbnail is blank.
    ShowFile({});
}

void TPictureBox::ShowFile(const QString& fileName) {
    m_fileName = fileName;
    thumbnail->clear();
    // The empty name is tested first, so no format or file check is made without a file.
    const bool can =
        !fileName.isEmpty() && CanEmbedPicture(fileName) && QFileInfo(fileName).isFile();
    btnLoad->setEnabled(can);
    btnRemove->setEnabled(false);
    if (!can)
        return;
    const TCoverPicture pic = ReadEmbeddedPicture(fileName);
    if (pic.empty())
        return;
    btnRemove->setEnabled(true);
    // Decoded at the thumbnail's size (JPEG decodes straight to it).
    QBuffer buffer;
    buffer.setData(pic.data);
    QImageReader reader(&buffer);
    // The size is read from the image header without decoding it. For example, a 600×400 cover is
    // scaled to 96×64. When the size is invalid, the reader decodes at full size.
    QSize size = reader.size();
    if (size.isValid()) {
        size.scale(kThumbSide, kThumbSide, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    const QImage image = reader.read();
    // If Qt cannot decode the picture, the thumbnail stays blank, but Remove stays enabled so the
    // picture can still be removed.
    if (!image.isNull())
        thumbnail->setPixmap(QPixmap::fromImage(image));
}

void TPictureBox::Load() {
    if (m_fileName.isEmpty() || !ChoosePicture)
        return;
    const QString picture = ChoosePicture();
    if (picture.isEmpty())
        return;
    QFile f(picture);
    // The size limit is checked before the file is opened. A file that is too large or cannot be
    // opened gives empty data, which is reported as a failure to save.
    const QByteArray data =
        f.size() <= kMaxPictureBytes && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    // Only a picture Qt can read goes into the file.
    if (data.isEmpty() || QImage::fromData(data).isNull()) {
        if (ShowMessage)
            ShowMessage(TagMessage("SCantSaveFileTag", m_fileName));
        return;
    }
    // The MIME type is detected from the bytes, not from the file extension.
    Store(data, QMimeDatabase().mimeTypeForData(data).name());
}

void TPictureBox::Remove() {
    // Store treats empty data as a removal and reports it with the "removed" message.
    if (!m_fileName.isEmpty())
        Store({}, {});
}

void TPictureBox::Store(const QByteArray& data, const QString& mime) {
    const bool ok = WriteEmbeddedPicture(m_fileName, data, mime);
    if (ShowMessage)
        ShowMessage(ok ? TagMessage(data.isEmpty() ? "SFileTagRemoved" : "SFileTagSaved")
                       : TagMessage("SCantSaveFileTag", m_fileName));
    // ShowFile runs even after a failed write, so the display shows what the file now holds.
    ShowFile(m_fileName);
    if (ok)
        Q_EMIT pictureChanged(m_fileName);
}
