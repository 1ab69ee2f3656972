// Small text conversions shared by the tag classes. The system's 8-bit code
// page is UTF-8; bytes that are not valid UTF-8 are taken as Latin-1 so that
// tags written by older programs still read sensibly.
#pragma once

#include <QByteArray>
#include <QString>

// Removes control characters and blanks (code <= 32) from both ends / the right end.
QString TrimText(const QString& text);
QString TrimTextRight(const QString& text);
// Bytes of 8-bit text as a string: UTF-8 when valid, else Latin-1.
QString Decode8Bit(const QByteArray& bytes);
// The UTF-8 form of `text` cut to at most `capacity` bytes at a character boundary.
QByteArray CutUtf8(const QString& text, int capacity);
// The text before the first "/" read as a whole number in [0, max]; 0 otherwise.
int LeadingNumber(const QString& text, int max);
// The whole text read as a whole number; `fallback` when it is not one.
int WholeNumber(const QString& text, int fallback);
