// The "ID3TagV1" and "ID3TagV2" pages.
#pragma once

#include "tags/ui/tag_page.h"

class QComboBox;
class TID3v1;
class TID3v2;

// Unlike the ID3v2 page, this page overrides Clear, and it picks its genre from a fixed list.
class TId3v1Page : public TTagPage {
    Q_OBJECT
public:
    TId3v1Page(TID3v1& tag, QWidget* parent = nullptr);
    void Clear() override;
    bool Read(const QString& fileName) override;
    bool Save(const QString& fileName) override;
    bool Remove(const QString& fileName) override;

private:
    // This is a reference, not an owned object, so the tag must outlive the page; Read fills it
    // and Save writes from it.
    TID3v1& tag_;
    QLabel* exists_;
    QLabel* version_;
    QLineEdit* title_;
    QLineEdit* track_;
    QLineEdit* artist_;
    QLineEdit* album_;
    QLineEdit* year_;
    // The genre is chosen from the combo's fixed names with an empty first entry, while the ID3v2
    // page takes free text.
    QComboBox* genre_;
    QLineEdit* comment_;
};

class TId3v2Page : public TTagPage {
    Q_OBJECT
public:
    TId3v2Page(TID3v2& tag, QWidget* parent = nullptr);
    bool Read(const QString& fileName) override;
    bool Save(const QString& fileName) override;
    bool Remove(const QString& fileName) override;

private:
    // This reference is shared with the editor that owns the tag; it is not owned by the page.
    TID3v2& tag_;
    QLabel* exists_;
    QLabel* size_;
    QLabel* version_;
    QLineEdit* title_;
    QLineEdit* artist_;
    QLineEdit* album_;
    QLineEdit* track_;
    QLineEdit* year_;
    QLineEdit* genre_;
    QLineEdit* comment_;
    QLineEdit* rights_;
    QLineEdit* composer_;
    QLineEdit* originalArtist_;
    QLineEdit* encoder_;
    QLineEdit* language_;
    QLineEdit* link_;
};
