// Captions that follow the language: a widget's or action's text comes from
// [section] key of the current language file, with the English default given
// in code; the object keeps section, key and default, so RelabelAll sets
// every caption of a window again after a language change.
#pragma once

#include "app/language.h"

#include <QString>

class QObject;

enum class TLangRole { Text, ToolTip, Title };

// Sets the caption now and remembers where it comes from. Works on QAction,
// QAbstractButton, QLabel, QLineEdit (placeholder), QMenu and QGroupBox
// (title), and any widget for ToolTip and Title (window title).
template <class T>
T* Lang(T* target, const char* section, const char* key, const char* english,
        TLangRole role = TLangRole::Text);
// The same, keyed by the English text's letters and digits (CaptionKey), as
// SectionText reads it.
template <class T>
T* LangEnglish(T* target, const char* section, const char* english,
               TLangRole role = TLangRole::Text);
void SetLangCaption(QObject* target, const QString& section, const QString& key,
                    const QString& english, TLangRole role = TLangRole::Text);
// Sets again every remembered caption of root and its children.
void RelabelAll(QObject* root);
// RelabelAll for every top-level window (run on every language change).
void RelabelAllWindows();
// Makes the present English captions of root's actions, buttons, menus and
// group boxes (text and tool tip) follow the language: each gets the key
// made of its English text's letters and digits ("Add Url" -> "AddUrl").
// Labels are left out (their texts are often built); give them Lang().
void AdoptCaptions(QObject* root, const char* section);

template <class T>
T* LangEnglish(T* target, const char* section, const char* english, TLangRole role) {
    const QString text = QString::fromUtf8(english);
    SetLangCaption(target, QString::fromLatin1(section), CaptionKey(text), text, role);
    return target;
}

template <class T>
T* Lang(T* target, const char* section, const char* key, const char* english, TLangRole role) {
    SetLangCaption(target, QString::fromLatin1(section), QString::fromLatin1(key),
                   QString::fromUtf8(english), role);
    return target;
}
