/*
 * Describes LADSPA libraries for the DSP page: module names, a version text read from the
 * library's file name, and a recursive search for ".so" files.
 */
#include "sound/dsp_plugin_info.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace ks {

QStringList TDspPluginInfo::moduleNames() const {
    QStringList list;
    for (const TDspModuleInfo& m : modules)
        list << m.name;
    return list;
}

QString LibraryVersionText(const QString& path) {
    const QString real = QFileInfo(path).canonicalFilePath();
    // The canonical path follows links first; missing minor or patch parts become 0, so
    // "libfoo.so.1.2" gives "1.2.0".
    static const QRegularExpression re(QStringLiteral(R"(\.so\.(\d+)(?:\.(\d+))?(?:\.(\d+))?$)"));
    const auto m = re.match(QFileInfo(real.isEmpty() ? path : real).fileName());
    if (!m.hasMatch())
        return QStringLiteral("0.0.0");
    auto part = [&m](int i) { return m.captured(i).isEmpty() ? 0 : m.captured(i).toInt(); };
    return QStringLiteral("%1.%2.%3").arg(part(1)).arg(part(2)).arg(part(3));
}

QStringList FindDspPlugins(const QString& folder) {
    QStringList found;
    // Hidden and system files are included, and the order is whatever the iterator yields.
    QDirIterator it(folder, {QStringLiteral("*.so")}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace ks
