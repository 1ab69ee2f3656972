// Small procedures shared by many windows.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

class QWidget;

QString FormatFileSize(int64_t bytes);
QString FormatFileSize(double bytes);
QString FormatMilliseconds(int64_t ms);
QString GetFileVersionText(const QString& file);

void ClampInt(int lo, int& variable, int hi);
void ResetIfOutOfRange(int lo, int& variable, int hi, int def);
int CompareInts(int a, int b);
int ParseIntOrMinusOne(const QString& text);
bool IsDarkColor(QColor colour);

QString TextAfter(const QString& pattern, const QString& text);
int CountOccurrences(const QString& pattern, const QString& text);
QString MakeUniqueName(const QString& prefix);

// CD drives on this platform: /dev/sr* devices, their mount points as "roots".
bool HasCDDrive();
int CDDriveIndex(const QString& root);  // -1 when the root is no CD drive
QString CDDeviceOf(int index);          // "/dev/sr0" or empty
void ClearTempFolder();                 // files in ApplicationPath()+"Temp/"
