// ksfavoriteurls.ini: the favourite addresses of the library's "Online
// services" band (section "OnlineServices") and of the options window's radio
// tuner (section "Favorites"). Each section holds `total` and url1 … urlN;
// `total` alone decides how many are read, keys beyond it stay in the file.
//
// A damaged file loads what is sound: a `total` larger than the keys present
// reads only the keys present, a missing or unreadable key (empty, absurdly
// long, control characters) is skipped. The owners write a section only when
// its list differs from what was read; a file with lines that cannot be read
// is kept aside ("<name>.bad") before it is replaced.
#pragma once

#include <QString>
#include <QStringList>

namespace favorites {

inline constexpr const char* OnlineServicesSection = "OnlineServices";
inline constexpr const char* FavoritesSection = "Favorites";
// Longest address taken from the file.
inline constexpr int MaxAddressLength = 4096;

QString FileName(); // ApplicationPath() + "ksfavoriteurls.ini"

// The band's two web addresses when the file names none.
QStringList DefaultOnlineServices();
// The tuner's two stations written when the file does not exist.
QStringList DefaultStations();

// The sound addresses of a section in key order (empty when the file or the
// section is missing or the file cannot be read).
QStringList ReadSection(const QString& file, const QString& section);

// Writes `total` and url1 … urlN (totalFirst: `total` before the url keys)
// and replaces the file atomically. false when it could not be written (a
// file that could not be kept aside is left as it was).
bool WriteSection(const QString& file, const QString& section, const QStringList& urls,
                  bool totalFirst);

// "www.x.org" -> "http://www.x.org"; an address with "http://" or "https://"
// (any case) stays as it is.
QString WithWebScheme(const QString& text);
// Index of the first item equal to WithWebScheme(text), ignoring case; -1.
int IndexOfFavorite(const QStringList& list, const QString& text);
// The system's URL check: a well-formed http or https address with a host.
bool IsAcceptableUrl(const QString& text);

} // namespace favorites
