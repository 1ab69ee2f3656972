/*
 * Case-insensitive "prefix*suffix" test; the size check keeps prefix and suffix from sharing
 * characters.
 */
#include "app/name_filter.h"

bool MatchesNameFilter(QStringView name, QStringView prefix, QStringView suffix) {
    return name.size() >= prefix.size() + suffix.size() &&
           name.startsWith(prefix, Qt::CaseInsensitive) &&
           name.endsWith(suffix, Qt::CaseInsensitive);
}
